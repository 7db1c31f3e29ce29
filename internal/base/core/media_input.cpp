#include "internal/base/core/media_input.h"

#include "internal/base/core/paths.h"

namespace base {
namespace {

// Demuxers of containers and raw streams that hold their audio and video
// themselves, in the one file read.
constexpr const char* kPlainMediaFormats =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,flv,mpegts,mpeg,mxf,nut,ogg,rm,wtv,dv,"
    "wav,w64,aiff,caf,au,voc,flac,mp3,aac,loas,ac3,eac3,dts,dtshd,truehd,mlp,wv,ape,tta,tak,"
    "mpc,mpc8,amr,amrnb,amrwb,gsm,dsf,shn,xwma,h264,hevc,m4v,mpegvideo,ivf,yuv4mpegpipe";

}  // namespace

std::vector<std::string> mediaInputArguments(const std::string& path) {
  return {"-protocol_whitelist", "file", "-format_whitelist",
          kPlainMediaFormats,    "-i",   fileArgument(path)};
}

}  // namespace base
