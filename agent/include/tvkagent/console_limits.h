#pragma once

// What the agent takes in a show and a message, for the console to check a draft against before
// sending it: the same constants the agent's readers refuse by.

#include <string>

namespace tvk::agent {

// The limits as one JSON object (GET /api/limits).
std::string ConsoleLimitsJson();

}  // namespace tvk::agent
