#pragma once

#include "Shared/Foundation/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <functional>
#include <vector>

// How one kind of stored document becomes JSON and back. The top level is an object or an array.
// Decoding is strict: it fails, with a text naming the problem, on a missing required key, a wrong
// type or an unknown raw value (Json::ObjectReader does this for objects); extra keys are ignored.
//
// `largestFile` bounds what is read at all: a larger file is unreadable, never loaded into memory.
// Each kind sets it well above the largest file it writes itself.
constexpr qint64 defaultLargestJsonFile = 16 * 1024 * 1024;

template <class Value> struct JsonDocumentCoding {
    std::function<QJsonValue(const Value&)> encode;
    std::function<std::expected<Value, QString>(const QJsonValue&)> decode;
    qint64 largestFile = defaultLargestJsonFile;
};

// Decodes every element of `array` as one record; the first failure names its position, after
// `context` (the key holding the list, if any).
template <class Element>
std::expected<std::vector<Element>, QString> decodeObjectList(
    const QJsonArray& array, const std::function<std::expected<Element, QString>(const QJsonObject&)>& decodeElement,
    const QString& context = {})
{
    std::vector<Element> list;
    list.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype index = 0; index < array.size(); ++index) {
        if (!array.at(index).isObject())
            return std::unexpected(QStringLiteral("%1[%2]: not an object").arg(context).arg(index));
        auto element = decodeElement(array.at(index).toObject());
        if (!element)
            return std::unexpected(QStringLiteral("%1[%2].%3").arg(context).arg(index).arg(element.error()));
        list.push_back(std::move(*element));
    }
    return list;
}

// A document that is a list of records, each stored as one object.
template <class Element>
JsonDocumentCoding<std::vector<Element>> jsonListCoding(
    std::function<QJsonObject(const Element&)> encodeElement,
    std::function<std::expected<Element, QString>(const QJsonObject&)> decodeElement,
    qint64 largestFile = defaultLargestJsonFile)
{
    return {
        [encodeElement](const std::vector<Element>& list) {
            QJsonArray array;
            for (const auto& element : list)
                array.append(encodeElement(element));
            return QJsonValue(array);
        },
        [decodeElement](const QJsonValue& document) -> std::expected<std::vector<Element>, QString> {
            if (!document.isArray())
                return std::unexpected(QStringLiteral("the document is not a list"));
            return decodeObjectList<Element>(document.toArray(), decodeElement);
        },
        largestFile,
    };
}
