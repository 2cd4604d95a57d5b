#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class PetActions;

// Follows the pointer over its window while no button is held and tells the
// actions where it hovers and when it has left, without a script handler per
// motion event. It only watches: every event still reaches the window.
class PetPointerTracker : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorril::PetActions *actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)

public:
    explicit PetPointerTracker(QQuickItem *parent = nullptr);
    ~PetPointerTracker() override;

    PetActions *actions() const { return m_actions; }
    void setActions(PetActions *actions);
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void actionsChanged();
    void hoveredChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void setHovered(bool hovered);

    QPointer<PetActions> m_actions;
    QPointer<QQuickWindow> m_window;
    bool m_hovered = false;
};

} // namespace quorril
