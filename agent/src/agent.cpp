#include "tvkagent/agent.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "tvkagent/console_addresses.h"
#include "tvknet/address.h"
#include "tvknet/board_state.h"
#include "tvknet/protocol.h"

namespace tvk::agent {

namespace {

// Each value by name: the text it shows now, how many seconds ago it arrived, and why its last
// payload was refused.
std::map<std::string, net::StateValue> StateValues(const show::ValueTable& values,
                                                   show::TimePoint now) {
    std::map<std::string, net::StateValue> state;
    for (const auto& [name, source] : values.Sources()) {
        net::StateValue& value = state[name];
        value.text = values.Shown(name, {}, now);
        if (const auto* received = values.Received(name)) {
            value.age =
                std::chrono::duration_cast<std::chrono::seconds>(now - received->at).count();
        }
        if (const std::string* refusal = values.Refusal(name)) value.error = *refusal;
    }
    return state;
}

}  // namespace

std::string StateJson(const std::string& board, const std::vector<std::string>& groups,
                      const SignStatus& status, const std::vector<std::string>& consoles,
                      const std::string& instance) {
    net::BoardState state;
    state.online = true;
    state.board = board;
    state.groups = groups;
    state.instance = instance;
    state.port = status.port;
    state.paused = status.paused;
    state.cleared = status.cleared;
    state.alert = status.alert;
    state.live = status.live;
    state.frames = status.frames;
    state.lineBusy = std::round(status.lineBusy * 1000) / 1000;
    // A cleared board is dark: it shows no item and no text, whatever waits for the resume.
    const bool dark = status.cleared && !status.live;
    if (status.live) {
        state.item = "live";
    } else if (dark) {
        state.item = {};
    } else if (status.alert) {
        state.item = "alert";
    } else if (status.item) {
        state.item = static_cast<std::uint64_t>(*status.item);
    }
    if (!dark) state.text = status.text;
    if (status.alertEnds) state.ends = LocalTimeText(*status.alertEnds);
    // What has the board when "alert" is true: a whole board's message or alert (with its
    // priority), or an alert in the first zone, the zone "item" and "text" are of.
    if (status.alert && !dark && status.alertTurn) {
        state.alertKind = status.alertTurn->message ? "message" : "alert";
        state.alertPriority = status.alertTurn->priority;
    } else if (status.alert && !dark) {
        state.alertKind = "alert";
        state.alertZone = 1;
    }
    state.values = StateValues(status.values, std::chrono::system_clock::now() - status.clockMoved);
    state.clockSteps = status.clockSteps;
    state.clockMoved = status.clockMoved.count();
    state.error = status.error;
    // The same with its code and numbers, for a page that words it in its own language.
    if (!status.error.empty()) state.refusal = status.refusal;
    if (!consoles.empty()) {
        state.console = consoles.front();
        state.consoles = consoles;
    }
    return StateText(state);
}

Agent::Agent(AgentSettings settings)
    : settings_(std::move(settings)), instance_(net::DrawToken()) {}

Agent::~Agent() {
    Stop();
}

std::string Agent::State() const {
    return StateJson(settings_.board, settings_.groups, sign_->Status(), consoles_, instance_);
}

Result<void, AgentError> Agent::Start() {
    // One reader for every order and preview: the font is loaded once, here.
    reader_ = std::make_unique<OrderReader>(settings_.font, settings_.board);
    ShowStore store(settings_.stateDir);

    // The show kept from the last run; one that no longer plays is noted and set aside.
    show::Show show;
    std::string kept;
    std::string keptError;
    // One that cannot be read at all is noted too, and the agent starts without it.
    if (StoreLoad source = store.Load(); !source) {
        keptError = "the kept show cannot be read: " + source.Message();
    } else if (*source) {
        OrderRead read = reader_->ReadShow(**source);
        if (read) {
            show = std::move(std::get<ShowOrder>(*read).show);
            kept = std::move(**source);
        } else {
            keptError = "the kept show cannot be played: " + read.Message();
        }
    }
    if (!keptError.empty()) std::fprintf(stderr, "tvkd: %s\n", keptError.c_str());

    sign_ = std::make_unique<Sign>(settings_.port, std::move(show),
                                   Sign::Outputs{[this](const DisplayFrame& frame) {
                                                     feed_.Publish(frame);
                                                     if (mqtt_) mqtt_->PublishFrame(frame);
                                                 },
                                                 [this] {
                                                     if (mqtt_) mqtt_->PublishState();
                                                 },
                                                 [this] {
                                                     if (mqtt_) mqtt_->FollowValueTopics();
                                                 }},
                                   settings_.refresh);
    if (!keptError.empty()) sign_->SetError(keptError);
    desk_ = std::make_unique<OrderDesk>(*reader_, std::move(store), *sign_, std::move(kept));

    std::vector<std::string> machineNames;
    if (settings_.http) {
        // A console announced by DNS-SD, or on every address, is opened by the machine's names:
        // it answers to them beside the http-host ones.
        const std::string& host = settings_.http->host;
        std::vector<std::string> hostNames = settings_.httpHosts;
        if (Announced() || IsEveryAddress(host)) {
            machineNames = MachineHostNames(Announced() ? DnsSdHostName() : std::nullopt);
            hostNames.insert(hostNames.end(), machineNames.begin(), machineNames.end());
        }
        http_ = std::make_unique<HttpConsole>(
            *settings_.http, settings_.httpToken, std::move(hostNames), settings_.webDir, *desk_,
            feed_, [this] { return State(); },
            ConsoleSources{*reader_, [this] { return desk_->CurrentShow(); }, boards_, stopping_,
                           [this] { return sign_->Status().values; },
                           [this](const std::string& topic) { return mqtt_->DraftValue(topic); },
                           [this](const std::vector<std::string>& topics) {
                               mqtt_->WatchDraftTopics(topics);
                           }});
        http_->AddStreamEvent("boards", [this] { return boards_.ListJson(); });
        if (const auto bound = http_->Bind(); !bound) {
            return Failure<AgentError>{AgentError::NoConsole,
                                       settings_.http->host + ":" +
                                           std::to_string(settings_.http->port) + ": " +
                                           bound.Message()};
        }
        consoles_ = tvk::agent::ConsoleAddresses(
            {host, http_->Port()}, machineNames,
            IsEveryAddress(host) ? MachineAddresses(true) : std::vector<std::string>{});
    }
    const std::string console = consoles_.empty() ? std::string() : consoles_.front();
    mqtt_ = std::make_unique<MqttLink>(settings_, instance_, console, *desk_, *sign_,
                                       [this] { return State(); });
    desk_->OnShowAccepted([this](const std::string& show) { mqtt_->PublishCurrentShow(show); });
    desk_->OnAnswer([this](const PostedOrder& order, const net::OrderAnswer& answer) {
        mqtt_->Answer(order.responseTopic, order.correlationData, answer);
    });
    // Only the console lists the other boards: without one, their states are not even asked
    // for, which a hundred agents on one broker would each read ten times a second.
    if (http_) mqtt_->WatchBoards(boards_);
    if (const auto started = mqtt_->Start(); !started) {
        return Failure<AgentError>{AgentError::NoBroker, started.Message()};
    }
    if (http_) {
        http_->Serve();
        Announce();
    }
    sign_->Start();
    return {};
}

// A console that only this machine can reach is not announced to the network.
bool Agent::Announced() const {
    return settings_.http && settings_.mdns && !net::IsLoopbackHost(settings_.http->host);
}

void Agent::Announce() {
    if (!Announced()) return;
    auto started =
        ConsoleAnnouncement::Start("Табло " + settings_.name, http_->Port(), settings_.board);
    if (started) {
        announcement_ = std::move(*started);
    } else if (started.ErrorKind() == DnsSdError::NoDaemon) {
        std::fprintf(stderr,
                     "tvkd: no Avahi daemon runs, so the console is not announced by "
                     "DNS-SD\n");
    } else {
        std::fprintf(stderr, "tvkd: DNS-SD: %s\n", started.Message().c_str());
    }
}

// The flag goes first, as preview work is handed it and can see the stop. The announcement is
// withdrawn before the console closes, and the link stops last because the desk and the sign may
// still publish through it. The destructor calls this again after an explicit Stop, so each part
// has to bear a second call.
void Agent::Stop() {
    stopping_ = true;
    announcement_.reset();
    if (http_) http_->Stop();
    if (desk_) desk_->Stop();
    if (sign_) sign_->Stop();
    if (mqtt_) mqtt_->Stop();
}

}  // namespace tvk::agent
