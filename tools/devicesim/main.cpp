#include <cstdio>

int main()
{
    std::fprintf(stderr, "devicesim: no device model is built yet\n");
    return 1;
}
