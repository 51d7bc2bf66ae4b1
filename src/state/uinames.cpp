/*
 * Builds the list of every element name by expanding both name lists, plain names first and then
 * the named entries.
 */
#include "state/uinames.h"

namespace ui {

QStringList AllElementNames()
{
#define QUINTELLE_UI_LIST(name) name,
#define QUINTELLE_UI_LIST_NAMED(name, text) name,
    return {QUINTELLE_WINDOW_ELEMENTS(QUINTELLE_UI_LIST) QUINTELLE_WINDOW_ELEMENTS_NAMED(QUINTELLE_UI_LIST_NAMED)};
#undef QUINTELLE_UI_LIST
#undef QUINTELLE_UI_LIST_NAMED
}

} // namespace ui
