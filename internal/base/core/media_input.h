// How every program hands ffmpeg or ffprobe a media file to read: as one
// local file and nothing else. ffmpeg picks its demuxer by what a file
// holds, not by its name, and some demuxers read other files or URLs that
// the file names (an HLS or DASH playlist, a concat list); a live playlist
// is read for ever. So the input is opened by the file protocol alone and
// by one of the demuxers of plain audio and video files.
#pragma once

#include <string>
#include <vector>

namespace base {

// The input options and "-i <path>" for path (as fileArgument gives it),
// to stand where an input is given in ffmpeg's or ffprobe's arguments. A
// file of any other kind fails in ffmpeg with "Format not on whitelist".
std::vector<std::string> mediaInputArguments(const std::string& path);

}  // namespace base
