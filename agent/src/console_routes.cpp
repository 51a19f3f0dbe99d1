#include "tvkagent/console_routes.h"

#include <httplib.h>

#include "tvkagent/console_font.h"
#include "tvkagent/console_limits.h"
#include "tvkagent/guarded_server.h"
#include "tvkagent/packed_answer.h"
#include "tvkagent/preview.h"

namespace tvk {

void RouteConsoleRequests(GuardedServer& server, ConsoleSources sources) {
    constexpr const char* Json = "application/json";

    // The show that plays; an empty one before any.
    server.Get("/api/show",
               [sources](const httplib::Request& request, httplib::Response& response) {
                   std::string show = sources.currentShow();
                   SetPackedContent(request, response,
                                    show.empty() ? R"({"items": []})" : std::move(show), Json);
               });

    server.PostWithBody(
        "/api/preview", [sources](const httplib::Request& request, std::string_view body,
                                  httplib::Response& response) {
            const show::ValueTable values = sources.values ? sources.values() : show::ValueTable{};
            // The topics of a draft's values that nothing gave yet are listened to from now on,
            // for the preview the console asks for next.
            std::vector<std::string> unheard;
            const PreviewAnswer answer =
                AnswerPreview(sources.reader, body, request.get_param_value("frames"),
                              request.get_param_value("start"), &sources.stopping,
                              {&values, sources.draftValue, &unheard});
            if (!unheard.empty() && sources.watchDraft) sources.watchDraft(unheard);
            response.status = answer.status;
            SetPackedContent(request, response, answer.body, Json);
        });

    // The same for the agent's whole life: made once.
    server.Get("/api/limits", [limits = ConsoleLimitsJson()](const httplib::Request&,
                                                             httplib::Response& response) {
        response.set_content(limits, Json);
    });

    RouteFontRequest(server, sources.reader);

    server.Get("/api/boards",
               [sources](const httplib::Request& request, httplib::Response& response) {
                   SetPackedContent(request, response, sources.boards.ListJson(), Json);
               });
}

}  // namespace tvk
