/*
 * Serves the sidebar's theme rows to QML through five named roles. When the theme ids and their
 * order stay the same, it updates changed rows in place. Any other change resets the whole model.
 */
#include "MeditationThemeListModel.h"

namespace quorril {

int MeditationThemeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so only the invisible root reports rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeditationThemeListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from another model or out of range before m_rows.at is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case guidanceIDRole: return row.guidanceID;
    case titleRole: return row.title;
    case durationLabelRole: return row.durationLabel;
    case helpTextRole: return row.helpText;
    case isSelectedRole: return row.isSelected;
    default: return {};
    }
}

QHash<int, QByteArray> MeditationThemeListModel::roleNames() const
{
    return {{guidanceIDRole, "guidanceID"},
            {titleRole, "title"},
            {durationLabelRole, "durationLabel"},
            {helpTextRole, "helpText"},
            {isSelectedRole, "isSelected"}};
}

void MeditationThemeListModel::setRows(const QList<Row> &rows)
{
    if (rows == m_rows)
        return;
    // Same ids in the same order means the existing delegates can stay. Any insertion, removal or
    // reordering falls back to a full reset.
    bool sameThemes = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameThemes && i < rows.size(); ++i)
        sameThemes = rows[i].guidanceID == m_rows[i].guidanceID;
    if (!sameThemes) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Only rows that differ notify. For example, moving the selection signals just the previously
    // and newly selected rows.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

} // namespace quorril
