#pragma once

#include "ConversationMessage.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QList>

#include <functional>

namespace quorril {

// The conversation's rows as a list model. Every change is a row-level
// insert, remove or dataChanged, never a reset, so the view keeps its
// scroll position and delegates.
class ConversationMessageList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read the messages of a ConversationStore.")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RoleRole,
        TextRole,
        CreatedAtRole,
        IsStreamingRole,
        ShowsTimestampRole,
        SourceRole,
        HasAudioRole,
        AudioStateRole,
        AudioDurationRole,
        AudioFileURLRole,
        AudioIsPlayableRole,
        IsTextExpandedRole,
        HasImageRole,
        ImageKindRole,
        ImageStateRole,
        ImageURLRole,
        ImageWidthRole,
        ImageHeightRole,
        ServerItemIDRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ConversationMessage> &messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }
    qsizetype size() const { return m_messages.size(); }
    const ConversationMessage &at(qsizetype row) const { return m_messages.at(row); }
    // Row of the first message with this id, or -1.
    qsizetype indexOf(const QUuid &id) const;
    // The same for views: the row of the message with this id text, or -1.
    Q_INVOKABLE int rowOf(const QString &id) const { return int(indexOf(QUuid::fromString(id))); }

    void append(const ConversationMessage &message);
    void prepend(const QList<ConversationMessage> &messages);
    // Replaces the row; emits dataChanged only when something differs.
    void replace(qsizetype row, const ConversationMessage &message);
    // Changes the first message with this id in place; false when none exists.
    bool update(const QUuid &id, const std::function<void(ConversationMessage &)> &change);
    void removeAt(qsizetype row);
    void removeIf(const std::function<bool(const ConversationMessage &)> &predicate);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QList<ConversationMessage> m_messages;
};

} // namespace quorril
