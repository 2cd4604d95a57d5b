#include "ConversationMessageList.h"

namespace quorril {

namespace {

QString roleText(ConversationMessage::Role role)
{
    return role == ConversationMessage::Role::user ? QStringLiteral("user") : QStringLiteral("zenMaster");
}

QString sourceText(ConversationMessage::Source source)
{
    switch (source) {
    case ConversationMessage::Source::greeting:
        return QStringLiteral("greeting");
    case ConversationMessage::Source::history:
        return QStringLiteral("history");
    case ConversationMessage::Source::live:
        return QStringLiteral("live");
    }
    return {};
}

QString audioStateText(ConversationAudioState state)
{
    switch (state) {
    case ConversationAudioState::receiving:
        return QStringLiteral("receiving");
    case ConversationAudioState::ready:
        return QStringLiteral("ready");
    case ConversationAudioState::complete:
        return QStringLiteral("complete");
    case ConversationAudioState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

int ConversationMessageList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ConversationMessageList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const ConversationMessage &m = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return m.id.toString(QUuid::WithoutBraces);
    case RoleRole:
        return roleText(m.role);
    case Qt::DisplayRole:
    case TextRole:
        return m.text;
    case CreatedAtRole:
        return m.createdAt;
    case IsStreamingRole:
        return m.isStreaming;
    case ShowsTimestampRole:
        return m.showsTimestamp;
    case SourceRole:
        return sourceText(m.source);
    case HasAudioRole:
        return m.audio.has_value();
    case AudioStateRole:
        return m.audio ? audioStateText(m.audio->state) : QString();
    case AudioDurationRole:
        return m.audio ? m.audio->duration : 0.0;
    case AudioFileURLRole:
        return m.audio && m.audio->fileURL ? *m.audio->fileURL : QUrl();
    case AudioIsPlayableRole:
        return m.audio && m.audio->isPlayable();
    case IsTextExpandedRole:
        return m.audio && m.audio->isTextExpanded;
    case HasImageRole:
        return m.image.has_value();
    case ImageKindRole:
        return m.image ? rawValue(m.image->kind) : QString();
    case ImageStateRole:
        return m.image ? rawValue(m.image->state) : QString();
    case ImageURLRole:
        return m.image && m.image->info ? m.image->info->normalizedImageURL().value_or(QUrl()) : QUrl();
    case ImageWidthRole:
    case ImageHeightRole: {
        const auto size = m.image && m.image->info ? m.image->info->pixelSize() : std::nullopt;
        if (!size)
            return 0;
        return role == ImageWidthRole ? size->width : size->height;
    }
    case ServerItemIDRole:
        return m.serverItemID.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> ConversationMessageList::roleNames() const
{
    return {
        {IdRole, "messageID"},
        {RoleRole, "role"},
        {TextRole, "text"},
        {CreatedAtRole, "createdAt"},
        {IsStreamingRole, "isStreaming"},
        {ShowsTimestampRole, "showsTimestamp"},
        {SourceRole, "source"},
        {HasAudioRole, "hasAudio"},
        {AudioStateRole, "audioState"},
        {AudioDurationRole, "audioDuration"},
        {AudioFileURLRole, "audioFileURL"},
        {AudioIsPlayableRole, "audioIsPlayable"},
        {IsTextExpandedRole, "isTextExpanded"},
        {HasImageRole, "hasImage"},
        {ImageKindRole, "imageKind"},
        {ImageStateRole, "imageState"},
        {ImageURLRole, "imageURL"},
        {ImageWidthRole, "imageWidth"},
        {ImageHeightRole, "imageHeight"},
        {ServerItemIDRole, "serverItemID"},
    };
}

qsizetype ConversationMessageList::indexOf(const QUuid &id) const
{
    for (qsizetype row = 0; row < m_messages.size(); ++row)
        if (m_messages[row].id == id)
            return row;
    return -1;
}

void ConversationMessageList::append(const ConversationMessage &message)
{
    const int row = int(m_messages.size());
    beginInsertRows({}, row, row);
    m_messages.append(message);
    endInsertRows();
    Q_EMIT countChanged();
}

void ConversationMessageList::prepend(const QList<ConversationMessage> &messages)
{
    if (messages.isEmpty())
        return;
    beginInsertRows({}, 0, int(messages.size()) - 1);
    m_messages = messages + m_messages;
    endInsertRows();
    Q_EMIT countChanged();
}

void ConversationMessageList::replace(qsizetype row, const ConversationMessage &message)
{
    if (row < 0 || row >= m_messages.size() || m_messages[row] == message)
        return;
    m_messages[row] = message;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
}

bool ConversationMessageList::update(const QUuid &id, const std::function<void(ConversationMessage &)> &change)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return false;
    ConversationMessage message = m_messages[row];
    change(message);
    replace(row, message);
    return true;
}

void ConversationMessageList::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_messages.size())
        return;
    beginRemoveRows({}, int(row), int(row));
    m_messages.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void ConversationMessageList::removeIf(const std::function<bool(const ConversationMessage &)> &predicate)
{
    // From the end, so each removal leaves the rows still to visit in place.
    for (qsizetype row = m_messages.size() - 1; row >= 0; --row)
        if (predicate(m_messages[row]))
            removeAt(row);
}

void ConversationMessageList::clear()
{
    if (m_messages.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_messages.size()) - 1);
    m_messages.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

} // namespace quorril
