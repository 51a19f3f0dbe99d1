#include "session.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace tvksim {

SimSession::SimSession(const SimOptions& options, SimLine& line, Recorder& recorder,
                       std::string label, QObject* parent)
    : QObject(parent),
      line_(line),
      recorder_(recorder),
      printStats_(options.stats),
      label_(std::move(label)),
      cutter_(std::chrono::milliseconds(options.gapMilliseconds)),
      readable_(line.ReadFd(), QSocketNotifier::Read) {
    sinceStart_.start();
    sinceLastSecond_.start();
    connect(&readable_, &QSocketNotifier::activated, this, &SimSession::ReadWaiting);
    resume_.setSingleShot(true);
    resume_.setTimerType(Qt::PreciseTimer);
    connect(&resume_, &QTimer::timeout, this, [this] {
        readable_.setEnabled(true);
        ReadWaiting();
    });
    connect(&second_, &QTimer::timeout, this, &SimSession::EverySecond);
    second_.start(1000);
}

void SimSession::ReadWaiting() {
    std::array<tvk::ColumnByte, 4096> buffer;
    const SimLine::Taken taken = line_.Read(buffer);
    switch (taken.result) {
        case SimLine::ReadResult::Nothing:
            return;
        case SimLine::ReadResult::Throttled: {
            // Bytes wait, but the wire has not carried them yet: come back when it has. Seen
            // on an empty line, they end a silence now, however late they are then taken.
            if (!bytesWaiting_) cutter_.NoteTime(Clock::now());
            bytesWaiting_ = true;
            readable_.setEnabled(false);
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(line_.UntilNextRead());
            resume_.start(std::max<int>(1, static_cast<int>(wait.count())));
            return;
        }
        case SimLine::ReadResult::Gone:
            readable_.setEnabled(false);
            emit LineGone();
            return;
        case SimLine::ReadResult::Bytes:
            break;
    }
    const std::span<const tvk::ColumnByte> bytes(buffer.data(), taken.count);
    recorder_.RecordBytes(bytes);
    const auto now = Clock::now();
    // A busy machine may keep this process from reading for longer than the gap; bytes that
    // were already waiting then must not look as if they came after a silence.
    if (bytesWaiting_) cutter_.NoteBytesWaiting(now);
    bytesWaiting_ = taken.moreWaiting;
    for (const tvk::DisplayFrame& frame : cutter_.Take(bytes, now)) {
        lastFrame_ = frame;
        recorder_.LogFrame(sinceStart_.elapsed(), frame);
        emit FrameArrived(frame);
    }
}

void SimSession::EverySecond() {
    if (!bytesWaiting_) cutter_.NoteTime(Clock::now());
    if (!printStats_) return;
    const StreamStats& stats = cutter_.Stats();
    const double seconds = static_cast<double>(sinceLastSecond_.restart()) / 1000;
    const double rate = static_cast<double>(stats.frames - framesAtLastSecond_) / seconds;
    framesAtLastSecond_ = stats.frames;
    std::fprintf(stderr, "tvksim: %s%.1f frames/s, %lld frames, %lld dropped\n", label_.c_str(),
                 rate, static_cast<long long>(stats.frames),
                 static_cast<long long>(stats.droppedPartials));
}

}  // namespace tvksim
