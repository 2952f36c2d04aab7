#pragma once

// The environment variables through which the browser hands the recorder its
// control channel: the server's name (resolved with LocalChannelName) and the
// one-time secret of the handshake. The recorder reads and removes both.
namespace RecorderChannelVariables {

inline constexpr char server[] = "SABLONET_RECORDER_IPC_SERVER";
inline constexpr char secret[] = "SABLONET_RECORDER_IPC_SECRET";

} // namespace RecorderChannelVariables
