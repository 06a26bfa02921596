/*
 * Maps each command number to its path and builds the request target in a CgiRequest. Reset sets
 * the bare path and decides validity from the number, and AddParam appends checked pairs. A
 * refused pair leaves the request invalid, so GetRequestBuffer returns empty text until the next
 * Reset.
 */
#include "net/cgi_request.h"

namespace vexlo {

const std::array<CgiCommandRow, kCgiCommandCount> CgiCommandTable = {{
    {0, "/Login.cgi"},
    {1, "/Getvideo.cgi"},
    {2, "/SetChannel.cgi"},
    {3, "/Setresolution.cgi"},
    {4, "/Setquality.cgi"},
    {5, "/Setbrcssa.cgi"},
    {6, "/GetSysCfg.cgi"},
    {7, "/Periodcommand.cgi"},
    {8, "/SetSysCfg.cgi"},
    {9, "/UpgradeFW.cgi"},
    {10, "/GetOnlineUser.cgi"},
    {11, "/RS485Cmd.cgi"},
    {12, "/SetTrune.cgi"},
    {13, "/Reboot.cgi"},
    {14, "/Getdeviceinfo.cgi"},
    {15, "/Getlog.cgi"},
    {16, "/SetRetr.cgi"},
    {17, "/GetDvrHDD.cgi"},
    {18, "/NetworkBk.cgi"},
    {19, "/PTZReset.cgi"},
    {20, "/GetColor.cgi"},
    {21, "/SetColor.cgi"},
    {22, "/SyncTime.cgi"},
    {23, "/GetSearchList.cgi"},
    {24, "/GetVersion.cgi"},
    {25, "/CancelNB.cgi"},
    {26, "/GetVersion.cgi"},
    {27, "/GetDvrName.cgi"},
    {28, "/getDefaultLang.cgi"},
    {29, "/getIndexLang.cgi"},
    {30, "/OV9653Zoom.cgi"},
    {31, "/OV9653Rotate.cgi"},
    {32, "/ClearLog.cgi"},
    {33, "/GetDvrDate.cgi"},
    {34, "/SetDvrDate.cgi"},
    {35, "/GetRecordSetting.cgi"},
    {36, "/SetRecordSetting.cgi"},
    {37, "/CancelUPFW.cgi"},
    {38, "/SetBuzzer.cgi"},
    {39, "/SearchPlayBack.cgi"},
}};

bool IsRequestLineText(std::string_view text)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes up to 0x20 cover the control bytes and the blank. Bytes above 0x7F pass unchanged,
        // and an empty text passes.
        if (b <= 0x20 || b == 0x7F || c == '&' || c == '#' || c == '%' || c == '?')
            return false;
    }
    return true;
}

CgiRequest::CgiRequest(uint8_t command) : m_byCommand(command)
{
    Reset();
}

int CgiRequest::Reset()
{
    m_wParamCount = 0;
    // The row index equals the command number, so a number below 40 is enough to index the table.
    m_bValid = m_byCommand < kCgiCommandCount;
    m_strRequest = m_bValid ? CgiCommandTable[m_byCommand].path : "";
    return 1;
}

int CgiRequest::AddParam(std::string_view key, std::string_view value)
{
    if (!IsRequestLineText(key) || !IsRequestLineText(value)) {
        m_bValid = false;
        return 0;
    }
    // Command 6 with ("Cookie","abc") and then ("ch","2") gives "/GetSysCfg.cgi?Cookie=abc&ch=2".
    m_strRequest += m_wParamCount == 0 ? '?' : '&';
    m_strRequest += key;
    m_strRequest += '=';
    m_strRequest += value;
    ++m_wParamCount;
    return 1;
}

int CgiRequest::AddIntParam(std::string_view key, int32_t value)
{
    // to_string gives only digits and an optional "-", which always pass the check.
    return AddParam(key, std::to_string(value));
}

} // namespace vexlo
