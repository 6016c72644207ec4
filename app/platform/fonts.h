// The fonts that the window's stored description names, for this program alone. A desktop
// that has "Tahoma" and "Comic Sans MS" gets them; one that lacks them gets close free
// substitutes instead of whatever fontconfig would fall back to, since the labels size
// themselves to their text and the substitutes decide how near the window comes to its
// stored layout. Nothing here changes the fonts of other programs.
#pragma once

#include <QByteArray>

// Call once, right after Qt's application object has been created and before any form is.
void SubstituteMissingFonts();

// Has Qt draw every bold text in its bold face as the face is, never thickened by Qt itself.
// Call before Qt's application object and before any thread (it sets an environment variable).
void KeepBoldFacesAsTheyAre();

// Reads fontconfig's configuration and its font caches, which Qt's font database reads at its
// first font otherwise. Takes no Qt: it can run before Qt's application object exists.
void ReadFontConfiguration();

// The font data with the line spacing that Windows gives it, by its OS/2 table's win
// ascent and descent. Qt takes other figures where a font has them: the typo ascent and
// descent of a font that sets the flag USE_TYPO_METRICS, as both substitutes do, and the
// line metrics of an embedded bitmap strike at the strike's size, which Wine's Tahoma has
// from 8 to 16 pixels. Either would make an 11-pixel Tahoma line 11 pixels high where the
// layout has 13. This clears the flag (renewing the OS/2 table's checksum) and renames the
// bitmap location and data tables (EBLC, EBDT) so that no reader finds them; the outlines,
// which Qt draws at every size anyway, stay. Data that is no font comes back unchanged.
QByteArray WithWindowsLineSpacing(QByteArray font);
