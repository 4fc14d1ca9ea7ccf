/*
 * Finds a header's value by case-insensitive name: the first match, else empty.
 */
#include "data/network/http_response.h"

QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto &h : headers) {
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}
