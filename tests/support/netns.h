// Discovery tests broadcast, so they run only inside a network namespace that
// the test itself creates. A test starts with VEXLO_RUN_IN_TEST_NAMESPACE():
//
//   - in the starting process it runs the same test again in a child made by
//     `unshare -rn` (a new user and network namespace) after a veth pair is set
//     up there (v0 10.254.0.1/24, v1 10.254.0.2/24, and lo), and passes when the
//     child passes. When no namespace can be made the test is skipped with the
//     reason; it never runs outside one.
//   - in the child it checks that the namespace differs from the starting one
//     (VEXLO_OUTER_NETNS) and holds only lo, v0 and v1, and the body runs.
//
// The child also gets VEXLO_DISCOVERY_GUARD, so the client's discovery sockets
// refuse to work in any namespace but this one.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace vexlo::test {

// The text of /proc/thread-self/ns/net, e.g. "net:[4026531833]".
inline std::string NetNamespace()
{
    char text[128];
    const ssize_t n = ::readlink("/proc/thread-self/ns/net", text, sizeof text);
    return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

inline bool InNamespaceChild()
{
    return std::getenv("VEXLO_NETNS_CHILD") != nullptr;
}

struct NamespaceRun {
    bool ran = false;
    std::string skipReason;
    int exitCode = -1;
    std::string output;
};

// Runs `args` with the extra environment `env`; its exit code (-1 when it did
// not start or was killed) and its standard output and error together.
inline int RunProgram(const std::vector<std::string> &args, const std::vector<std::string> &env, std::string &output)
{
    // The inherited environment without the variables given anew.
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (std::none_of(env.begin(), env.end(), [&](const std::string &v) {
                return v.size() > name.size() && v.compare(0, name.size(), name) == 0 && v[name.size()] == '=';
            }))
            envText.emplace_back(entry);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char *> cargs, cenv;
    for (const std::string &a : args)
        cargs.push_back(const_cast<char *>(a.c_str()));
    cargs.push_back(nullptr);
    for (const std::string &e : envText)
        cenv.push_back(const_cast<char *>(e.c_str()));
    cenv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        output = std::string(args[0]) + ": " + std::strerror(rc);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit code of the setup script when the namespace has no veth pair.
inline constexpr int kNoVethExit = 77;

inline NamespaceRun RunCurrentTestInNamespace()
{
    NamespaceRun run;
    std::string probe;
    if (RunProgram({"unshare", "-rn", "true"}, {}, probe) != 0) {
        run.skipReason = "cannot create a user and network namespace (unshare -rn): " + probe;
        return run;
    }
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Sets up the pair, waits until both ends are up, then becomes the test.
    const std::string script = "ip link set lo up && "
                               "ip link add v0 type veth peer name v1 && "
                               "ip addr add 10.254.0.1/24 brd + dev v0 && "
                               "ip addr add 10.254.0.2/24 brd + dev v1 && "
                               "ip link set v0 up && ip link set v1 up || exit " +
                               std::to_string(kNoVethExit) +
                               "\n"
                               "i=0; while [ $i -lt 100 ]; do "
                               "ip link show dev v0 | grep -q LOWER_UP && ip link show dev v1 | grep -q LOWER_UP "
                               "&& break; sleep 0.02; i=$((i+1)); done\n"
                               "exec \"$@\"";
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    run.exitCode = RunProgram({"unshare", "-rn", "/bin/sh", "-c", script, "sh", self, filter},
                              {"VEXLO_OUTER_NETNS=" + NetNamespace(), "VEXLO_NETNS_CHILD=1",
                               "VEXLO_DISCOVERY_GUARD=1"},
                              run.output);
    if (run.exitCode == kNoVethExit) {
        run.skipReason = "cannot set up a veth pair in the namespace: " + run.output;
        return run;
    }
    run.ran = true;
    return run;
}

// Inside the child: the namespace is not the starting one and holds only the
// interfaces the test made.
inline void ExpectFreshTestNamespace()
{
    const char *outer = std::getenv("VEXLO_OUTER_NETNS");
    ASSERT_TRUE(outer && *outer);
    const std::string current = NetNamespace();
    ASSERT_FALSE(current.empty());
    ASSERT_NE(current, outer) << "still in the starting network namespace";
    std::set<std::string> names;
    if (struct if_nameindex *list = ::if_nameindex()) {
        for (struct if_nameindex *i = list; i->if_index != 0; ++i)
            names.insert(i->if_name);
        ::if_freenameindex(list);
    }
    ASSERT_EQ(names, (std::set<std::string>{"lo", "v0", "v1"}));
}

} // namespace vexlo::test

// First statement of a discovery test: see the top of this file.
#define VEXLO_RUN_IN_TEST_NAMESPACE()                                                                     \
    do {                                                                                                   \
        if (!::vexlo::test::InNamespaceChild()) {                                                          \
            const ::vexlo::test::NamespaceRun run_ = ::vexlo::test::RunCurrentTestInNamespace();           \
            if (!run_.ran)                                                                                 \
                GTEST_SKIP() << run_.skipReason;                                                           \
            EXPECT_EQ(run_.exitCode, 0) << "inside the test namespace:\n" << run_.output;                  \
            EXPECT_NE(run_.output.find("[  PASSED  ] 1 test."), std::string::npos) << run_.output;          \
            return;                                                                                        \
        }                                                                                                  \
        ASSERT_NO_FATAL_FAILURE(::vexlo::test::ExpectFreshTestNamespace());                                \
    } while (0)
