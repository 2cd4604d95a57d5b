/*
 * Backs the conversation list model. roleValue maps each message field to a view role and gives
 * defaults when an attachment or its data is absent. changedRoles compares two versions of a row
 * so that replace emits dataChanged only for roles whose values differ. Inserts and removals are
 * wrapped in begin/end row calls and then emit countChanged. update copies a row, lets the caller
 * edit the copy, and passes it to replace.
 */
#include "ConversationMessageList.h"

namespace quorril {

namespace {

QString roleText(ConversationMessage::Role role)
{
    // Any role other than user is reported as "zenMaster".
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

QVariant roleValue(const ConversationMessage &m, int role)
{
    using List = ConversationMessageList;
    // Qt::DisplayRole and TextRole return the same text. A role for a missing attachment gives an
    // empty string, 0, false or an empty URL rather than an invalid value.
    switch (role) {
    case List::IdRole:
        return m.id.toString(QUuid::WithoutBraces);
    case List::RoleRole:
        return roleText(m.role);
    case Qt::DisplayRole:
    case List::TextRole:
        return m.text;
    case List::CreatedAtRole:
        return m.createdAt;
    case List::IsStreamingRole:
        return m.isStreaming;
    case List::ShowsTimestampRole:
        return m.showsTimestamp;
    case List::SourceRole:
        return sourceText(m.source);
    case List::HasAudioRole:
        return m.audio.has_value();
    case List::AudioStateRole:
        return m.audio ? audioStateText(m.audio->state) : QString();
    case List::AudioDurationRole:
        // With no audio attachment, the duration reads 0.0.
        return m.audio ? m.audio->duration : 0.0;
    case List::AudioFileURLRole:
        return m.audio && m.audio->fileURL ? *m.audio->fileURL : QUrl();
    case List::AudioIsPlayableRole:
        return m.audio && m.audio->isPlayable();
    case List::IsTextExpandedRole:
        return m.audio && m.audio->isTextExpanded;
    case List::HasImageRole:
        return m.image.has_value();
    case List::ImageKindRole:
        return m.image ? rawValue(m.image->kind) : QString();
    case List::ImageStateRole:
        return m.image ? rawValue(m.image->state) : QString();
    case List::ImageURLRole:
        // The URL is empty when there is no image, when the image has no info, or when
        // normalizedImageURL gives none.
        return m.image && m.image->info ? m.image->info->normalizedImageURL().value_or(QUrl()) : QUrl();
    case List::ImageWidthRole:
    // Width and height share one size lookup. Without a known pixel size, both read 0.
    case List::ImageHeightRole: {
        const auto size = m.image && m.image->info ? m.image->info->pixelSize() : std::nullopt;
        if (!size)
            return 0;
        return role == List::ImageWidthRole ? size->width : size->height;
    }
    case List::ServerItemIDRole:
        return m.serverItemID.value_or(QString());
    }
    // Any role not listed above gives an invalid QVariant.
    return {};
}

// The roles whose values differ between two versions of a row, so that a
// streamed reply's views re-read only what changed (a speech packet changes
// its length, not its text).
QList<int> changedRoles(const ConversationMessage &before, const ConversationMessage &after)
{
    using List = ConversationMessageList;
    QList<int> roles;
    // For attachment roles, the derived values are compared one by one, because a change to one
    // field can leave other derived roles untouched. For example, a longer duration on a ready
    // attachment changes only AudioDurationRole.
    const auto compare = [&](std::initializer_list<int> candidates) {
        for (const int role : candidates)
            if (roleValue(before, role) != roleValue(after, role))
                roles.append(role);
    };
    if (before.id != after.id)
        roles.append(List::IdRole);
    if (before.role != after.role)
        roles.append(List::RoleRole);
    // A text change also reports DisplayRole, because data returns the text under both roles.
    if (before.text != after.text)
        roles << List::TextRole << Qt::DisplayRole;
    if (before.createdAt != after.createdAt)
        roles.append(List::CreatedAtRole);
    if (before.isStreaming != after.isStreaming)
        roles.append(List::IsStreamingRole);
    if (before.showsTimestamp != after.showsTimestamp)
        roles.append(List::ShowsTimestampRole);
    if (before.source != after.source)
        roles.append(List::SourceRole);
    // The whole-attachment comparison comes first, so equal attachments cost no roleValue calls.
    if (before.audio != after.audio)
        compare({List::HasAudioRole, List::AudioStateRole, List::AudioDurationRole, List::AudioFileURLRole,
                 List::AudioIsPlayableRole, List::IsTextExpandedRole});
    if (before.image != after.image)
        compare({List::HasImageRole, List::ImageKindRole, List::ImageStateRole, List::ImageURLRole,
                 List::ImageWidthRole, List::ImageHeightRole});
    if (before.serverItemID != after.serverItemID)
        roles.append(List::ServerItemIDRole);
    return roles;
}

} // namespace

int ConversationMessageList::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ConversationMessageList::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an invalid value. Negative rows never reach this check, because such
    // indexes are not valid.
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    return roleValue(m_messages.at(index.row()), role);
}

QHash<int, QByteArray> ConversationMessageList::roleNames() const
{
    // QML delegates use these names. The id role is exposed as "messageID".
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
    // A linear scan. When ids repeat, the first match wins.
    for (qsizetype row = 0; row < m_messages.size(); ++row)
        if (m_messages[row].id == id)
            return row;
    return -1;
}

void ConversationMessageList::append(const ConversationMessage &message)
{
    const int row = int(m_messages.size());
    // The new row goes at the end and is announced between beginInsertRows and endInsertRows, so
    // views insert one delegate without a reset.
    beginInsertRows({}, row, row);
    m_messages.append(message);
    endInsertRows();
    Q_EMIT countChanged();
}

void ConversationMessageList::prepend(const QList<ConversationMessage> &messages)
{
    if (messages.isEmpty())
        return;
    // The whole batch becomes rows 0 to n−1 in a single insert. For example, prepending three
    // older messages moves the previous row 0 to row 3.
    beginInsertRows({}, 0, int(messages.size()) - 1);
    m_messages = messages + m_messages;
    endInsertRows();
    Q_EMIT countChanged();
}

void ConversationMessageList::replace(qsizetype row, const ConversationMessage &message)
{
    if (row < 0 || row >= m_messages.size())
        return;
    // The changed roles are computed before the overwrite, because the old version is gone
    // afterwards.
    const QList<int> roles = changedRoles(m_messages.at(row), message);
    m_messages[row] = message;
    // An identical message still overwrites the row but emits nothing.
    if (roles.isEmpty())
        return;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed, roles);
}

bool ConversationMessageList::update(const QUuid &id, const std::function<void(ConversationMessage &)> &change)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return false;
    // The change is applied to a copy so that replace can compare it with the stored row.
    ConversationMessage message = m_messages[row];
    change(message);
    replace(row, message);
    return true;
}

void ConversationMessageList::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_messages.size())
        return;
    // A valid row is removed as a single-row removal, followed by countChanged.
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
    // An empty list emits nothing. Otherwise, a single removal covers every row.
    if (m_messages.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_messages.size()) - 1);
    m_messages.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

} // namespace quorril
