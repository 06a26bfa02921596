// An edit for an IPv4 address in dotted form ("192.168.1.10"): its value is a
// 32-bit number with the first octet in the high byte. Only digits and dots
// can be typed; a part left empty or above 255 reads as 0 (TypedAddressValue).
#pragma once

#include <QLineEdit>

#include <cstdint>

namespace vexlo {

class IpAddressEdit final : public QLineEdit {
public:
    explicit IpAddressEdit(QWidget *parent = nullptr);
    uint32_t Value() const;
    void SetValue(uint32_t value);
};

} // namespace vexlo
