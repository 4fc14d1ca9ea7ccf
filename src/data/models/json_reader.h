#pragma once

// The one JSON reader module of the client. Two families of reads:
//  - lenient: a number may come as a number or a numeric string; a missing or mistyped value gives
//    the default;
//  - strict: a missing key or null gives the default; a value of another JSON kind throws
//    json::KindError (a numeric string is not a number; an integer read needs a whole number).
// Parsed JSON numbers keep whether they were written as integers (Qt stores them as qint64).

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace json {

class KindError : public std::runtime_error {
public:
    explicit KindError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An answer or a record of the wrong shape as a whole (an empty body, a business error, a missing
// field the caller needs); the text is the message itself.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Parses bytes into a JSON value; std::nullopt when the text is not JSON. Any JSON value, including
// scalars at top level ("42", "\"x\""), is accepted.
std::optional<QJsonValue> parse(const QByteArray &bytes, QString *error = nullptr);

// True for a number that was written as an integer, or a double with no fractional part.
bool isWhole(const QJsonValue &v);
// Whether the value came from integer text (as opposed to e.g. 12.0).
bool isIntegerLiteral(const QJsonValue &v);

// A value as text, the way the server's own scripts print it: strings as they are, integers without
// a fraction, other numbers in shortest form ("12.0" for a double written as 12.0 is not kept by Qt,
// so whole doubles print without fraction), bools as "true"/"false", null/undefined as "".
QString toText(const QJsonValue &v);

// The lenient numbers of the credit and coupon records: a number, or a text parsed as a decimal
// number (toDouble) or as a decimal integer (toInt: "12.5" does not parse); anything else gives 0.
// toInt truncates fractional numbers towards zero.
// A number beyond the 64-bit range gives 0 from toInt, as a value of another kind does.
double toDouble(const QJsonValue &v);
qint64 toInt(const QJsonValue &v);
// A number cut toward zero to a 64-bit integer; none when it is not finite or beyond the range
// (every parsed JSON number is a double, so 1e308 arrives like any other).
std::optional<qint64> truncatedInt64(double number);

// ISO-8601 date-time text (date only, or with a time after "T" or a blank, optional fraction,
// optional "Z" or offset): with a zone the result is UTC, without one local time. std::nullopt when
// the text does not parse or names no real date or time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
// "yyyy-MM-ddTHH:mm:ss.zzz", with "Z" for a UTC time.
QString isoText(const QDateTime &t);

// Strict reads (missing or null → def; another kind, or an integer beyond the 64-bit range →
// KindError).
QString strictString(const QJsonObject &o, const QString &key, const QString &def = QString());
qint64 strictInt(const QJsonObject &o, const QString &key, qint64 def = 0);
bool strictBool(const QJsonObject &o, const QString &key, bool def = false);
QJsonObject strictObject(const QJsonObject &o, const QString &key);
QJsonArray strictArray(const QJsonObject &o, const QString &key);
std::optional<QString> strictOptionalString(const QJsonObject &o, const QString &key);
std::optional<qint64> strictOptionalInt(const QJsonObject &o, const QString &key);
std::optional<double> strictOptionalDouble(const QJsonObject &o, const QString &key);

// Strict text under the first present key of `keys` (another kind throws, naming that key).
QString strictStringOf(const QJsonObject &o, const QStringList &keys, const QString &def = QString());
// Strict whole numbers that may arrive as any JSON number: a fraction is truncated toward zero;
// another kind (a numeric string too) and a number beyond the 64-bit range throw.
std::optional<qint64> strictOptionalTruncatedInt(const QJsonObject &o, const QString &key);
qint64 strictTruncatedInt(const QJsonObject &o, const QString &key, qint64 def = 0);
// The text form (toText) of whatever the first present key of `keys` holds; none when no key is.
std::optional<QString> optionalTextOf(const QJsonObject &o, const QStringList &keys);
// Required text: missing, null or another kind → KindError.
QString requiredString(const QJsonObject &o, const QString &key);
// Required text that is not empty (after trimming): KindError otherwise. The text is kept as it came.
QString requiredNonEmptyString(const QJsonObject &o, const QString &key);

// The numbers of the credit and coupon records, lenient in form and strict in kind: a finite
// number, or a text that parses as a finite decimal number; missing or null → none; any other
// value (a list, an object, a flag, a text such as "NaN" or "abc") → KindError. The required form
// throws KindError for a missing or null value too.
std::optional<double> lenientNumber(const QJsonObject &o, const QString &key);
double requiredLenientNumber(const QJsonObject &o, const QString &key);

// A record must name at least one of `keys` (present and not null): FormatError "<what> 缺少字段
// <keys>" otherwise. What a model needs to be read from an object that is that model.
void requireAnyKey(const QJsonObject &o, const QStringList &keys, const QString &what);
// The same where a null value is an answer too (a page whose "records" is null is an empty page).
void requireAnyKeyNamed(const QJsonObject &o, const QStringList &keys, const QString &what);
// The value itself when it is an object; KindError naming `what` otherwise.
QJsonObject requireObject(const QJsonValue &v, const QString &what);

// The name of a value's JSON kind, for error texts.
QString kindName(const QJsonValue &v);
// Throws the KindError of a value of the wrong kind at `where` (a key or a position).
[[noreturn]] void throwKind(const QString &where, const QString &want, const QJsonValue &v);
// An object's keys as "[a, b, c]", for log lines.
QString keyList(const QJsonObject &o);

// Envelopes: {code, message|msg, data}.
// "data" of an object that has it, else the value itself.
QJsonValue unwrap(const QJsonValue &body);
// The list of an answer: the unwrapped value when it is an array, else the first array found in the
// unwrapped object under `keys` (default "list", "items", "records"); empty otherwise.
QJsonArray unwrapList(const QJsonValue &body,
                      const QStringList &keys = {QStringLiteral("list"), QStringLiteral("items"),
                                                 QStringLiteral("records")});

// The first of `keys` whose value is present and not null (undefined when none). The "first of"
// reads take that value strictly: another kind throws KindError, later keys are not looked at.
QJsonValue firstPresent(const QJsonObject &o, const QStringList &keys);
std::optional<QString> firstString(const QJsonObject &o, const QStringList &keys);
std::optional<qint64> firstInt(const QJsonObject &o, const QStringList &keys);
std::optional<bool> firstBool(const QJsonObject &o, const QStringList &keys);
// Missing or null.
inline bool isAbsent(const QJsonValue &v) {
    return v.isNull() || v.isUndefined();
}

// Source-order views of JSON text, for where the order of an object's keys matters (QJsonObject
// sorts them): the members of an object text and the elements of an array text, each as its own
// JSON text. std::nullopt when the text is not an object (resp. an array).
using RawMembers = QList<QPair<QString, QByteArray>>;
std::optional<RawMembers> rawMembers(const QByteArray &objectText);
std::optional<QList<QByteArray>> rawElements(const QByteArray &arrayText);
// The text of one member of an object text (the last one, as the parser keeps); empty when absent.
QByteArray rawMember(const QByteArray &objectText, const QString &key);

// Maps the objects of an array through fromJson; non-objects are skipped. fromJson may throw to
// reject one row; with skipBad the row is dropped, otherwise the exception escapes.
template <class T>
QList<T> readList(const QJsonArray &array, const std::function<T(const QJsonObject &)> &fromJson, bool skipBad = true) {
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject()) continue;
        if (skipBad) {
            try {
                out.append(fromJson(v.toObject()));
            } catch (const std::exception &) {
            }
        } else {
            out.append(fromJson(v.toObject()));
        }
    }
    return out;
}

// Every element must be an object (KindError otherwise) and is read through fromJson, whose
// failures escape: one bad element fails the whole list.
template <class T>
QList<T> readStrictList(const QJsonArray &array, const std::function<T(const QJsonObject &)> &fromJson) {
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        if (!v.isObject()) throwKind(QStringLiteral("[%1]").arg(i), QStringLiteral("Map"), v);
        out.append(fromJson(v.toObject()));
    }
    return out;
}

}  // namespace json
