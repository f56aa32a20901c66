#pragma once

#include "platform/BackgroundTransferStatus.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SDK::Detail {

// Text forms of the XML Schema simple types and the number forms that the list files
// and the replies use. Readers take UTF-8 text as the XML parser hands it over.

// `text` without XML white space (blank, tab, CR, LF) at either end.
std::string_view trimXmlSpace(std::string_view text);

// "INF", "-INF", "NaN", "-0", otherwise the shortest text that reads back to the same
// double: fixed notation for decimal exponents from -4 to 14, else "1.5E+20" style.
std::string formatSchemaDouble(double value);
// XML Schema double: surrounding XML white space, "INF", "-INF", "NaN", or a decimal
// number with optional sign, fraction and exponent. Absent for anything else,
// including a number beyond the range of a double.
std::optional<double> parseSchemaDouble(std::string_view text);
// XML Schema boolean: "true", "false", "1", "0" within XML white space.
std::optional<bool> parseSchemaBool(std::string_view text);
// A decimal integer within white space, with an optional leading sign; absent on
// overflow.
std::optional<std::int64_t> parseInteger64(std::string_view text);
std::optional<std::int32_t> parseInteger32(std::string_view text);
// The same for a UTF-16 text (the reply parsers receive QString values).
std::optional<std::int32_t> parseInteger32(const QString& text);

// Names of the background-transfer statuses; absent for a value without a name.
std::optional<std::string_view> transferStatusName(platform::BackgroundTransferStatus status);
std::optional<platform::BackgroundTransferStatus> transferStatusFromName(std::string_view name);

} // namespace SDK::Detail
