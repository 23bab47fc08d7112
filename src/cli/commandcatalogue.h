#pragma once

#include <QString>

// Whether a text is one the controller itself writes with values its editors allow: US, SE,
// SD, PS; DR, DY and DG with 00 to 30; TC 00 to 59; BS and BC 01 to 30; TG 00 to 12 or 51 to 62;
// TP00 to TP02 or TP04 to TP06; TD with minutes 00 to 30 and seconds 00 to 59. Exactly as the
// command builders write them: "TC5" or "dr15" are not among them.
bool IsCatalogueText(const QString &text);

// The same in one line, for a message that refuses a text.
QString CatalogueSummary();
