#pragma once

// Opens ports by name as the windows do, for real, so that missing, busy and wrong ports fail
// as in life and an open port stays busy for others; but what is sent to an open port is
// recorded here instead of going down the line, so that no frame waits for its wire time.

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include "tvk/frame_sink.h"
#include "tvk/port.h"
#include "tvkgui/frame_output.h"

namespace tvktest {

class RecordingPorts {
  public:
    // What a window takes as its prompts' openSink.
    tvkgui::SinkOpener Opener() {
        return [this](const QString& portName) {
            return tvkgui::OpenSerialSink(portName, [this](std::unique_ptr<tvk::DisplayPort> port) {
                return std::make_unique<RecordingPort>(std::move(port), recording_);
            });
        };
    }

    // Every frame sent to any port opened here, in order.
    std::vector<tvk::DisplayFrame> Sent() const { return recording_.Frames(); }
    std::size_t SentCount() const { return recording_.Entries().size(); }

  private:
    // An open port that records instead of writing.
    class RecordingPort : public tvk::FrameSink {
      public:
        RecordingPort(std::unique_ptr<tvk::DisplayPort> port, tvk::RecordingSink& recording)
            : port_(std::move(port)), recording_(recording) {}
        tvk::SendStatus Send(const tvk::DisplayFrame& frame) override {
            return recording_.Send(frame);
        }

      private:
        std::unique_ptr<tvk::DisplayPort> port_;
        tvk::RecordingSink& recording_;
    };

    tvk::RecordingSink recording_;
};

}  // namespace tvktest
