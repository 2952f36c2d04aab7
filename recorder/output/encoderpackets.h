#pragma once

#include <functional>

struct AVCodecContext;
struct AVPacket;

// Hands every packet the encoder has ready to `write`, in order, until one
// write fails. A receive error other than "again" or the end is stored in
// `receiveError` (0 otherwise); false then, and after a failed write.
bool drainEncoderPackets(AVCodecContext *codec, const std::function<bool(AVPacket *)> &write,
                         int *receiveError);
