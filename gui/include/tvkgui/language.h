#pragma once

namespace tvkgui {

// Windows speak the user's language: Russian, or a translation of it where there is one (see
// tvkgui/application.h). Command lines speak English, as their option names do. Texts that both
// use take the language they are for, and find it in the same translation (tvkgui/catalogue.h);
// where a command line's one line words a message otherwise than a window, it has a text of its
// own.
enum class Language { Window, English };

}  // namespace tvkgui
