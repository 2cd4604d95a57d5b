#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The theme rows of the sidebar, one per theme that the search leaves.
class MeditationThemeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the theme sidebar.")
public:
    struct Row {
        QString guidanceID;
        QString title;
        QString durationLabel; // empty without a length
        QString helpText;      // the title, two spaces and the length label
        bool isSelected = false;
        bool operator==(const Row &other) const = default;
    };
    enum Role { guidanceIDRole = Qt::UserRole + 1, titleRole, durationLabelRole, helpTextRole, isSelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    // Keeps the delegates when only a row's contents changed.
    void setRows(const QList<Row> &rows);

private:
    QList<Row> m_rows;
};

} // namespace quorril
