#pragma once

namespace tvkgui {

// Windows speak Russian; command lines speak English, as their option names do. Texts that both
// use take the language they are for.
enum class Language { Russian, English };

}  // namespace tvkgui
