#pragma once

#include <QPointer>
#include <QQuickPaintedItem>

#include "ConversationRemoteImageLoader.h"

namespace quorril {

// Paints a loader's image fitted (or filled) into the item, keeping its
// aspect ratio. Repaints only when the loader's image changes.
// Drawn by the remote image view, and by the pet's reminder bubble directly.
class ConversationRemoteImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorril::ConversationRemoteImageLoader *loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)

public:
    explicit ConversationRemoteImageItem(QQuickItem *parent = nullptr);

    ConversationRemoteImageLoader *loader() const { return m_loader; }
    void setLoader(ConversationRemoteImageLoader *loader);
    bool fill() const { return m_fill; }
    void setFill(bool fill);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void loaderChanged();
    void fillChanged();

private:
    QPointer<ConversationRemoteImageLoader> m_loader;
    QMetaObject::Connection m_connection;
    bool m_fill = false;
};

} // namespace quorril
