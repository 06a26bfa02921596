// The live receive thread: once per session it opens its own connection to the
// device's web port, asks for /Getvideo.cgi and cuts the stream into frames,
// each picture into a socket slot with its frame record, handed to the compose
// thread through h_SocketBufferSem (free slots) and h_SocketBufferRelSem
// (filled slots). A failure of the stream hands kernel command 1 (re-login) to
// the kernel-message thread; a stop that the client asked for (the reset
// request, the session's stop event, the thread's stop) ends it quietly.
#pragma once

#include "liveview/frame_header_parser.h"
#include "liveview/rtph.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace vexlo {

struct AppState;
struct ComposeOutlets;

// The process's frame-header parser, acting through g_ParserEffects. Its header
// form (m_bNewHeader) is set by the login before the stream starts.
extern CFrameHeaderParser g_FrameHeaderParser;

// The thread body (AppParts::receiveThread). Waits for
// h_StartToGetJpegImageEvent, runs one stream and returns.
void Jpeg_TCP_Get_Image_Data_Thread(std::stop_token stop);
// The same with the compose step on this thread (the client): while `outlets`
// give a drawer, each picture is decoded from its socket slot straight into
// the drawer's back buffer, drawn and fed to the recorders here, and the
// compose thread gets nothing; one wake-up and no hand-off per picture.
// Without a drawer a picture goes to the compose thread as above.
void Jpeg_TCP_Get_And_Draw_Image_Thread(std::stop_token stop, const ComposeOutlets &outlets);

// The stream request: "GET /Getvideo.cgi?Cookie=<sid> HTTP/1.1" and the command
// channel's header lines without Content-Length, "Host: <localAddress>".
// Empty when the session id cannot stand in a request line.
std::string BuildStreamRequest(std::string_view sessionId, std::string_view localAddress);

// The frame record of socket slot `index` in AppState::m_pFrameRecordRing.
void StoreFrameRecord(AppState &app, uint16_t index, const RTPH_Struct &record);
RTPH_Struct LoadFrameRecord(const AppState &app, uint16_t index);

} // namespace vexlo
