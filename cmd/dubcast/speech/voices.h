// The built-in voice table: names a user can give instead of voice IDs.
#pragma once

#include <map>
#include <string>

namespace dubcast {

const std::map<std::string, std::string>& voiceIDMap();

// The speeds the service's voices speak at.
inline constexpr double kSlowestServiceSpeed = 0.7;
inline constexpr double kFastestServiceSpeed = 1.2;

// The table's ID for a voice name (matched exactly), else nameOrID itself.
std::string getVoiceID(const std::string& nameOrID);

}  // namespace dubcast
