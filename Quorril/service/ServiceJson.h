#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <optional>

namespace quorril {

// Decodes the "data" of a reply as T. Records provide
// `static std::optional<T> fromJson(const QJsonValue &)`; a list decodes when
// every element does. Any failure fails the whole reply.
template <typename T>
struct DataDecoder {
    static std::optional<T> decode(const QJsonValue &value) { return T::fromJson(value); }
};

template <typename T>
struct DataDecoder<QList<T>> {
    static std::optional<QList<T>> decode(const QJsonValue &value)
    {
        if (!value.isArray())
            return std::nullopt;
        QList<T> result;
        const QJsonArray array = value.toArray();
        result.reserve(array.size());
        for (const QJsonValue &element : array) {
            auto item = DataDecoder<T>::decode(element);
            if (!item)
                return std::nullopt;
            result.append(std::move(*item));
        }
        return result;
    }
};

// Decodes a field holding a list of records; false when it is not an array or
// an element does not decode.
template <typename T>
bool decodeList(const QJsonValue &value, QList<T> &out)
{
    auto decoded = DataDecoder<QList<T>>::decode(value);
    if (!decoded)
        return false;
    out = std::move(*decoded);
    return true;
}

} // namespace quorril
