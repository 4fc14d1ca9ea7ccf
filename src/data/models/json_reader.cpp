/*
 * Reads JSON for the client's models. Raw bytes are parsed into a QJsonValue. Numbers are
 * classified as integer literals or doubles and turned into text. Fields are then pulled out of
 * objects, either leniently (falling back to defaults) or strictly (throwing KindError with a
 * message built by throwKind). Envelope helpers strip the "data" wrapper and find the list in an
 * answer. A byte-level scanner, run only on text that parse has already accepted, recovers the
 * source order of an object's members or an array's elements, which QJsonObject does not keep.
 */
#include "data/models/json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>

namespace json {

std::optional<QJsonValue> parse(const QByteArray &bytes, QString *error) {
    QJsonParseError err{};
    // QJsonDocument only takes objects and arrays; wrap to accept any top-level value.
    const QByteArray trimmed = bytes.trimmed();
    // Empty or all-blank input fails with "empty input" before Qt sees it.
    if (trimmed.isEmpty()) {
        if (error) *error = QStringLiteral("empty input");
        return std::nullopt;
    }
    // Wrapping lets a bare scalar such as 42 parse as a one-element array. The size check rejects
    // text like "1,2", which the wrapping would turn into two elements.
    const QByteArray wrapped = "[" + trimmed + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        // The offset minus one discounts the added "[", so the position counts from the start of
        // the trimmed text; qMax keeps it from going below zero.
        if (error) {
            *error = err.error != QJsonParseError::NoError ? QStringLiteral("FormatException: %1 (at offset %2)")
                                                                 .arg(err.errorString())
                                                                 .arg(qMax(0, err.offset - 1))
                                                           : QStringLiteral("FormatException: unexpected content");
        }
        return std::nullopt;
    }
    return doc.array().at(0);
}

bool isIntegerLiteral(const QJsonValue &v) {
    // Qt stores a number written as integer text as a LongLong variant: "12" gives true, while
    // "12.0" and "1e3" give false.
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

bool isWhole(const QJsonValue &v) {
    if (!v.isDouble()) return false;
    if (isIntegerLiteral(v)) return true;
    const double number = v.toDouble();
    // A double counts as whole when finite with no fraction: 12.0 and 1e20 pass, while 12.5 and
    // any non-number fail.
    return std::isfinite(number) && std::trunc(number) == number;
}

namespace {
QString numberText(const QJsonValue &v) {
    // Integer literals print exactly. Whole doubles under 9e15 print through qint64 with no
    // fraction, so 12.0 prints as "12". Everything else prints in shortest round-trip form, so 0.5
    // prints as "0.5".
    if (isIntegerLiteral(v)) return QString::number(v.toInteger());
    const double number = v.toDouble();
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}
}  // namespace

QString toText(const QJsonValue &v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
            return numberText(v);
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QString();
        case QJsonValue::Array:
        case QJsonValue::Object: {
            // Arrays and objects come back as compact JSON text, for example {"a":1}.
            const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
            return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
        }
    }
    return QString();
}

QString kindName(const QJsonValue &v) {
    switch (v.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("bool");
        case QJsonValue::Double:
            // Splits numbers by how they were written, so an error text says int for 5 and double
            // for 5.5.
            return isIntegerLiteral(v) ? QStringLiteral("int") : QStringLiteral("double");
        case QJsonValue::String:
            return QStringLiteral("String");
        case QJsonValue::Array:
            return QStringLiteral("List");
        case QJsonValue::Object:
            return QStringLiteral("Map");
        case QJsonValue::Undefined:
            return QStringLiteral("undefined");
    }
    return QStringLiteral("unknown");
}

double toDouble(const QJsonValue &v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // A numeric text is trimmed first: " 3.5 " gives 3.5. Text such as "abc", and any bool,
        // list or object, gives 0.0.
        const double number = v.toString().trimmed().toDouble(&ok);
        if (ok) return number;
    }
    return 0.0;
}

std::optional<qint64> truncatedInt64(double number) {
    // Truncation runs toward zero: 3.9 gives 3 and -3.9 gives -3. NaN and infinities give none,
    // and -2^63 itself still fits.
    const double truncated = std::trunc(number);
    // 2^63 itself does not fit; anything below it in magnitude does.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

qint64 toInt(const QJsonValue &v) {
    // A double is truncated, and one out of range gives 0. A string must be a plain decimal
    // integer: " 7 " gives 7, while "12.5" or "7e2" give 0.
    if (isIntegerLiteral(v)) return v.toInteger();
    if (v.isDouble()) return truncatedInt64(v.toDouble()).value_or(0);
    if (v.isString()) {
        bool ok = false;
        const qint64 whole = v.toString().trimmed().toLongLong(&ok, 10);
        if (ok) return whole;
    }
    return 0;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    // Year of four to six digits with an optional sign. The date and time separators are optional,
    // so 20250601T1000 also matches. The fraction may follow "." or ",". The zone is Z or
    // ±hh[:mm], with an optional blank before it.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto num = [&match](int group) {
        return match.captured(group).isEmpty() ? 0 : match.captured(group).toInt();
    };
    const QDate date(num(1), num(2), num(3));
    int ms = 0;
    // The fraction becomes milliseconds by padding and cutting, not rounding: ".5" gives 500, and
    // ".123456" gives 123.
    if (!match.captured(7).isEmpty()) ms = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(num(4), num(5), num(6), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Without a zone the result is local time. None is returned when Qt reports that local
    // date-time invalid.
    if (match.captured(8).isEmpty()) {
        const QDateTime local(date, time);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    int offsetSeconds = 0;
    if (!match.captured(9).isEmpty()) {
        if (num(10) > 23 || num(11) > 59) return std::nullopt;
        // A "Z" leaves the offset at 0. Otherwise the hours may be at most 23 and the minutes at
        // most 59.
        offsetSeconds = (num(10) * 3600 + num(11) * 60) * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // The wall time is built as UTC and then shifted by the offset: 10:00+02:00 becomes 08:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString isoText(const QDateTime &t) {
    // Only UTC times keep a zone marker. Every other time, including one with a fixed offset, is
    // converted to local time and printed without a zone.
    if (t.timeSpec() == Qt::UTC) return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void throwKind(const QString &where, const QString &want, const QJsonValue &v) {
    // For example, "type 'int' is not a subtype of type 'String' (key "name")".
    throw KindError(QStringLiteral("type '%1' is not a subtype of type '%2' (%3)").arg(kindName(v), want, where));
}

QString keyList(const QJsonObject &o) {
    return QLatin1Char('[') + o.keys().join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace {
[[noreturn]] void kindError(const QString &key, const QString &want, const QJsonValue &v) {
    throwKind(QStringLiteral("key \"%1\"").arg(key), want, v);
}
bool jsonReaderAbsent(const QJsonValue &v) {
    return v.isNull() || v.isUndefined();
}
}  // namespace

// Null and missing keys both give def. Any other non-string, such as 5 or true, throws with the
// key named.
QString strictString(const QJsonObject &o, const QString &key, const QString &def) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return def;
    if (!value.isString()) kindError(key, QStringLiteral("String"), value);
    return value.toString();
}

std::optional<QString> strictOptionalString(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return std::nullopt;
    if (!value.isString()) kindError(key, QStringLiteral("String"), value);
    return value.toString();
}

qint64 strictInt(const QJsonObject &o, const QString &key, qint64 def) {
    const auto parsed = strictOptionalInt(o, key);
    return parsed ? *parsed : def;
}

std::optional<qint64> strictOptionalInt(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return std::nullopt;
    // 3.0 is accepted as 3, while 3.5 and the text "3" throw. A whole double beyond the 64-bit
    // range, such as 1e19, passes isWhole and fails on the range check below.
    if (!isWhole(value)) kindError(key, QStringLiteral("int"), value);
    if (isIntegerLiteral(value)) return value.toInteger();
    const auto whole = truncatedInt64(value.toDouble());
    if (!whole) throw KindError(QStringLiteral("number %1 out of range (key \"%2\")").arg(toText(value), key));
    return *whole;
}

std::optional<double> strictOptionalDouble(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return std::nullopt;
    // Only JSON numbers are accepted; the numeric text "1.5" throws here, unlike lenientNumber.
    if (!value.isDouble()) kindError(key, QStringLiteral("num"), value);
    return value.toDouble();
}

bool strictBool(const QJsonObject &o, const QString &key, bool def) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return def;
    if (!value.isBool()) kindError(key, QStringLiteral("bool"), value);
    return value.toBool();
}

QJsonObject strictObject(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    // A null or missing value gives an empty object, the same result as {}.
    if (jsonReaderAbsent(value)) return {};
    if (!value.isObject()) kindError(key, QStringLiteral("Map"), value);
    return value.toObject();
}

QJsonArray strictArray(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return {};
    if (!value.isArray()) kindError(key, QStringLiteral("List"), value);
    return value.toArray();
}

// Null values are skipped like missing ones. Undefined is returned as the "none found" marker.
QJsonValue firstPresent(const QJsonObject &o, const QStringList &keys) {
    for (const QString &k : keys) {
        const QJsonValue value = o.value(k);
        if (!jsonReaderAbsent(value)) return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// The first non-null key decides. If its value is not a string the read throws, even when a later
// key holds text.
QString strictStringOf(const QJsonObject &o, const QStringList &keys, const QString &def) {
    for (const QString &text : keys) {
        const QJsonValue value = o.value(text);
        if (jsonReaderAbsent(value)) continue;
        if (!value.isString()) kindError(text, QStringLiteral("String"), value);
        return value.toString();
    }
    return def;
}

std::optional<qint64> strictOptionalTruncatedInt(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return std::nullopt;
    // Unlike strictOptionalInt, a fraction is accepted and cut: 3.7 gives 3 and -3.7 gives -3. A
    // numeric string still throws.
    if (!value.isDouble()) kindError(key, QStringLiteral("num"), value);
    if (isIntegerLiteral(value)) return value.toInteger();
    const auto whole = truncatedInt64(value.toDouble());
    if (!whole) throw KindError(QStringLiteral("number %1 out of range (key \"%2\")").arg(toText(value), key));
    return *whole;
}

qint64 strictTruncatedInt(const QJsonObject &o, const QString &key, qint64 def) {
    const auto parsed = strictOptionalTruncatedInt(o, key);
    return parsed ? *parsed : def;
}

std::optional<QString> optionalTextOf(const QJsonObject &o, const QStringList &keys) {
    // Any kind is turned into text: 42 becomes "42", true becomes "true", and an object becomes
    // its compact JSON. Only all-absent keys give none.
    const QJsonValue value = firstPresent(o, keys);
    if (value.isUndefined()) return std::nullopt;
    return toText(value);
}

QString requiredString(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    // A missing key reports the kind "undefined", and a null value reports "null".
    if (!value.isString()) kindError(key, QStringLiteral("String"), value);
    return value.toString();
}

QString requiredNonEmptyString(const QJsonObject &o, const QString &key) {
    const QString text = requiredString(o, key);
    // "  " throws, while " a " passes and is returned with its blanks.
    if (text.trimmed().isEmpty()) throw KindError(QStringLiteral("empty text (key \"%1\")").arg(key));
    return text;
}

std::optional<double> lenientNumber(const QJsonObject &o, const QString &key) {
    const QJsonValue value = o.value(key);
    if (jsonReaderAbsent(value)) return std::nullopt;
    // Numbers must be finite. Text is trimmed and parsed as a decimal, so " 3 " gives 3 and "12.5"
    // gives 12.5. A bool, list, object, or text such as "abc" falls through to the throw.
    if (value.isDouble() && std::isfinite(value.toDouble())) return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number)) return number;
    }
    kindError(key, QStringLiteral("num"), value);
}

double requiredLenientNumber(const QJsonObject &o, const QString &key) {
    const auto number = lenientNumber(o, key);
    // A missing or null value throws with the kind "undefined" or "null".
    if (!number) kindError(key, QStringLiteral("num"), o.value(key));
    return *number;
}

// Throws KindError with the text "<what> 缺少字段 a/b" when every key is missing or null.
void requireAnyKey(const QJsonObject &o, const QStringList &keys, const QString &what) {
    for (const QString &key : keys) {
        if (!isAbsent(o.value(key))) return;
    }
    throw KindError(QStringLiteral("%1 缺少字段 %2").arg(what, keys.join(QStringLiteral("/"))));
}

void requireAnyKeyNamed(const QJsonObject &o, const QStringList &keys, const QString &what) {
    for (const QString &key : keys) {
        // Only the key's existence counts here, so {"records": null} passes while {} fails.
        if (o.contains(key)) return;
    }
    throw KindError(QStringLiteral("%1 缺少字段 %2").arg(what, keys.join(QStringLiteral("/"))));
}

QJsonObject requireObject(const QJsonValue &v, const QString &what) {
    if (!v.isObject()) throwKind(what, QStringLiteral("Map"), v);
    return v.toObject();
}

QJsonValue unwrap(const QJsonValue &body) {
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        // Any object that has a "data" key is unwrapped, whatever else it holds:
        // {"code":0,"data":null} gives null.
        if (object.contains(QStringLiteral("data"))) return object.value(QStringLiteral("data"));
    }
    return body;
}

QJsonArray unwrapList(const QJsonValue &body, const QStringList &keys) {
    const QJsonValue inner = unwrap(body);
    if (inner.isArray()) return inner.toArray();
    if (inner.isObject()) {
        const QJsonObject object = inner.toObject();
        for (const QString &k : keys) {
            // The keys are tried in order and non-array values are passed over: with {"list": 5,
            // "items": []}, the items array is returned.
            if (object.value(k).isArray()) return object.value(k).toArray();
        }
    }
    return {};
}

namespace {
QString firstKey(const QJsonObject &o, const QStringList &keys) {
    for (const QString &k : keys) {
        if (!isAbsent(o.value(k))) return k;
    }
    return QString();
}
}  // namespace

std::optional<QString> firstString(const QJsonObject &o, const QStringList &keys) {
    // The first non-null key is then read strictly, so a wrong kind there throws instead of trying
    // the next key.
    const QString text = firstKey(o, keys);
    if (text.isEmpty()) return std::nullopt;
    return strictOptionalString(o, text);
}

std::optional<qint64> firstInt(const QJsonObject &o, const QStringList &keys) {
    const QString text = firstKey(o, keys);
    if (text.isEmpty()) return std::nullopt;
    return strictOptionalInt(o, text);
}

std::optional<bool> firstBool(const QJsonObject &o, const QStringList &keys) {
    const QString text = firstKey(o, keys);
    if (text.isEmpty()) return std::nullopt;
    return strictBool(o, text);
}

namespace {

// A scanner over JSON text that the parser has accepted: it only finds where values begin and end.
class RawScanner {
public:
    // Holds a reference to the text, so the QByteArray must outlive the scanner; every function
    // below keeps it alive for the whole scan.
    explicit RawScanner(const QByteArray &text) : s_(text) {}

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    bool take(char c) {
        skipSpace();
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // One whole value; false when the text ends inside it.
    bool skipValue() {
        skipSpace();
        if (atEnd()) return false;
        const char next = peek();
        if (next == '"') return skipString();
        if (next == '{' || next == '[') {
            int depth = 0;
            while (!atEnd()) {
                const char inner = s_[pos_];
                if (inner == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++pos_;
                if (inner == '{' || inner == '[')
                    ++depth;
                else if ((inner == '}' || inner == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        while (!atEnd() && !QByteArrayView(",}] \t\r\n").contains(s_[pos_])) ++pos_;
        return true;
    }
    bool skipString() {
        ++pos_;  // the opening quote
        while (!atEnd()) {
            const char next = s_[pos_++];
            // A backslash also consumes the next byte, so an escaped quote does not end the
            // string.
            if (next == '\\')
                ++pos_;
            else if (next == '"')
                return true;
        }
        return false;
    }
    qsizetype pos() const { return pos_; }
    QByteArray slice(qsizetype from) const { return s_.mid(from, pos_ - from); }

private:
    const QByteArray &s_;
    qsizetype pos_ = 0;
};

bool isJsonKind(const QByteArray &text, bool object) {
    // A full parse comes first, so the scanner only ever sees valid JSON and does no validation of
    // its own.
    const auto parsed = parse(text);
    return parsed && (object ? parsed->isObject() : parsed->isArray());
}

}  // namespace

std::optional<RawMembers> rawMembers(const QByteArray &objectText) {
    if (!isJsonKind(objectText, true)) return std::nullopt;
    RawScanner sc(objectText);
    RawMembers out;
    sc.take('{');
    if (sc.take('}')) return out;
    do {
        sc.skipSpace();
        const qsizetype keyStart = sc.pos();
        if (!sc.skipString()) return std::nullopt;
        const auto key = parse(sc.slice(keyStart));
        if (!sc.take(':')) return std::nullopt;
        sc.skipSpace();
        const qsizetype valueStart = sc.pos();
        if (!sc.skipValue()) return std::nullopt;
        // Duplicate keys are each kept, in source order. Each value is raw text with no
        // surrounding blanks: {"b":1,"a":[2, 3]} gives ("b","1") and ("a","[2, 3]").
        out.append(qMakePair(key ? key->toString() : QString(), sc.slice(valueStart)));
    } while (sc.take(','));
    return out;
}

std::optional<QList<QByteArray>> rawElements(const QByteArray &arrayText) {
    if (!isJsonKind(arrayText, false)) return std::nullopt;
    RawScanner sc(arrayText);
    QList<QByteArray> out;
    sc.take('[');
    if (sc.take(']')) return out;
    do {
        sc.skipSpace();
        const qsizetype start = sc.pos();
        if (!sc.skipValue()) return std::nullopt;
        // Each element's raw text, in order: [1, {"x":2}] gives "1" and "{"x":2}".
        out.append(sc.slice(start));
    } while (sc.take(','));
    return out;
}

QByteArray rawMember(const QByteArray &objectText, const QString &key) {
    const auto members = rawMembers(objectText);
    if (!members) return {};
    // The search runs from the end: for {"a":1,"a":2} the key "a" gives "2".
    for (qsizetype i = members->size() - 1; i >= 0; --i) {
        if (members->at(i).first == key) return members->at(i).second;
    }
    return {};
}

}  // namespace json
