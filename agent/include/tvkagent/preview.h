#pragma once

// A show's first frames, computed without a board: the console draws them as a preview of the
// show being edited. The show is read as a show order is (same checks, same font) and played by
// the same engine on a simulated clock that starts at a given moment and moves one line frame
// time per frame, so the frames are those the agent would send.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/result.h"
#include "tvkagent/draft_values.h"
#include "tvkagent/orders.h"
#include "tvkshow/engine.h"

namespace tvk::agent {

inline constexpr std::size_t MaxPreviewFrames = 2400;  // five minutes of frames
// A preview starts between 1970 and the end of 2261: the show's clock counts nanoseconds in 64
// bits, which end in April 2262, and a preview runs a few minutes past its start.
inline constexpr long long MaxPreviewStartMs = 9'214'646'399'999;

enum class PreviewError {
    Refused,  // the show, as a show order would be: the failure names the item and the field
    Stopped,  // the agent is ending
};

// The frames, 360 lowercase hex digits each; or why not (a refused show with its code).
using PreviewResult =
    Result<std::vector<std::string>, PreviewError, net::CausedFailure<PreviewError>>;

// The values a preview shows: those the board has (`board`), and for a value the board has no
// text for, what came last on its topic while a draft asked for it (`heard`, none for nothing).
// `unheard` gets the topics of the values neither gave.
struct PreviewValues {
    const show::ValueTable* board = nullptr;
    std::function<std::optional<DraftValues::Heard>(const std::string& topic)> heard;
    std::vector<std::string>* unheard = nullptr;
};

// One pass of the show (at most `frames` frames) from `start`, its values as `values` gives
// them (those the show declares alike). Gives up with an error when `stop` is set.
PreviewResult PreviewShow(const OrderReader& reader, std::string_view showJson, std::size_t frames,
                          show::TimePoint start, const std::atomic<bool>* stop = nullptr,
                          const PreviewValues& values = {});

// The preview order as the console sends it: the show as the body, "frames" and "start"
// (milliseconds since 1970, UTC) as query values, both optional. The answer's JSON body:
// {"frames": [...], "waiting": [topics]} ("waiting": the topics of values nothing gave yet, for
// the console to ask again once they may have come), or a refusal as RefusalJson gives it;
// `status` is 200 or 400.
struct PreviewAnswer {
    int status = 200;
    std::string body;
};

PreviewAnswer AnswerPreview(const OrderReader& reader, std::string_view showJson,
                            std::string_view framesValue, std::string_view startValue,
                            const std::atomic<bool>* stop = nullptr,
                            const PreviewValues& values = {});

// A frame as 360 lowercase hex digits, as the frame stream sends it.
std::string FrameHex(const DisplayFrame& frame);

}  // namespace tvk::agent
