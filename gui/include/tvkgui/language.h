#pragma once

namespace tvkgui {

// Windows speak the user's language: Russian, or a translation of it where there is one (see
// tvkgui/application.h). Command lines speak English, as their option names do. Texts that both
// use take the language they are for.
enum class Language { Window, English };

}  // namespace tvkgui
