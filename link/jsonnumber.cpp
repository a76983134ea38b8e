#include "jsonnumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of the number's first significant digit, or nothing when every digit is zero.
// Only its sign matters (a double overflows above 1.8e308 and underflows below 2.5e-324), so a
// huge exponent is clamped rather than read in full.
std::optional<int64_t> decimalMagnitude(std::string_view number)
{
    constexpr int64_t exponentClamp = 1'000'000'000'000;
    size_t i = number.front() == '-' ? 1 : 0;
    const size_t integerStart = i;
    while (i < number.size() && isDigit(number[i]))
        ++i;
    std::optional<int64_t> magnitude;
    if (number[integerStart] != '0') // no leading zeros in JSON, so this digit is significant
        magnitude = int64_t(i - integerStart) - 1;
    if (i < number.size() && number[i] == '.') {
        ++i;
        for (int64_t place = -1; i < number.size() && isDigit(number[i]); ++i, --place) {
            if (!magnitude && number[i] != '0')
                magnitude = place;
        }
    }
    if (!magnitude)
        return magnitude;
    if (i < number.size()) { // the exponent
        ++i;
        const bool negative = number[i] == '-';
        if (number[i] == '-' || number[i] == '+')
            ++i;
        int64_t exponent = 0;
        for (; i < number.size() && exponent < exponentClamp; ++i)
            exponent = exponent * 10 + (number[i] - '0');
        *magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

} // namespace

double jsonNumberValue(std::string_view number)
{
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc::result_out_of_range)
        return value;
    const bool negative = number.front() == '-';
    const std::optional<int64_t> magnitude = decimalMagnitude(number);
    const double limit
            = magnitude && *magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -limit : limit;
}

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (value < 0)
        return QLatin1Char('-') + numberText(-value);
    if (std::isinf(value))
        return QStringLiteral("Infinity");

    // Scientific form with no precision gives the shortest round-trip digits: "d.ddde+XX".
    char scientific[32];
    const auto [end, error] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                            std::chars_format::scientific);
    const std::string_view form(scientific, end - scientific);
    const size_t e = form.find('e');
    QString digits = QString::fromLatin1(form.data(), 1);
    if (e > 1)
        digits += QString::fromLatin1(form.data() + 2, e - 2);
    int exponent = 0;
    std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), end, exponent);

    // The script's layout: k digits, and the point after n of them.
    const qsizetype k = digits.size();
    const int n = exponent + 1;
    if (k <= n && n <= 21)
        return digits + QString(n - k, QLatin1Char('0'));
    if (0 < n && n <= 21)
        return digits.left(n) + QLatin1Char('.') + digits.mid(n);
    if (-6 < n && n <= 0)
        return QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    QString text = digits.left(1);
    if (k > 1)
        text += QLatin1Char('.') + digits.mid(1);
    return text + QLatin1Char('e') + (n - 1 >= 0 ? QLatin1Char('+') : QLatin1Char('-'))
            + QString::number(std::abs(n - 1));
}
