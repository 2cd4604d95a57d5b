/*
 * Builds the pet's menu afresh from the view model each time it opens. The model's current state
 * sets the marks, and each entry is connected to a setter on the model. Every connection uses the
 * menu as its context, so it ends when the menu is deleted. Each connection reaches the model only
 * through a QPointer, so a click after the model is gone does nothing. popup() lets Qt delete the
 * built menu once it closes.
 */
#include "PetContextMenu.h"

#include "PetViewModel.h"
#include "l10n/L10n.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

namespace quorril {

namespace {
QActionGroup *exclusiveGroup(QMenu *menu)
{
    // The group is parented to the submenu that holds its actions, so it is deleted with it.
    // Exclusive means that checking one action unchecks the others.
    auto *group = new QActionGroup(menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
}
} // namespace

QMenu *PetContextMenu::build(PetViewModel &pet)
{
    // The autostart entry may have been added or removed outside the program.
    pet.refreshLaunchAtLogin();
    const AppLanguage language = pet.language();
    const auto text = [language](L10nKey key) { return L10n::text(key, language); };
    QPointer<PetViewModel> model(&pet);
    // When this is empty, the return-to-corner and version entries are left out below.
    const auto trayEntries = pet.trayEntries();

    auto *menu = new QMenu;

    QMenu *size = menu->addMenu(text(L10nKey::size));
    QActionGroup *sizes = exclusiveGroup(size);
    const std::pair<L10nKey, double> sizeEntries[] = {
        {L10nKey::small, 0.84}, {L10nKey::standard, 1.0}, {L10nKey::large, 1.14}};
    for (const auto &[key, value] : sizeEntries) {
        QAction *action = size->addAction(text(key));
        action->setCheckable(true);
        // qFuzzyCompare still marks the matching size when the stored scale differs only by
        // rounding, e.g. 1.1400000001 against 1.14.
        action->setChecked(qFuzzyCompare(pet.characterScale(), value));
        sizes->addAction(action);
        // The init-capture copies the structured binding's value into the lambda.
        QObject::connect(action, &QAction::triggered, menu, [model, value = value] {
            if (model)
                model->setCharacterScale(value);
        });
    }

    QAction *lock = menu->addAction(text(L10nKey::lockPosition));
    lock->setCheckable(true);
    lock->setChecked(pet.isPositionLocked());
    // toggled passes the new check state, so the lock follows the mark instead of flipping a
    // stored value.
    QObject::connect(lock, &QAction::toggled, menu, [model](bool on) {
        if (model)
            model->setPositionLocked(on);
    });

    QMenu *character = menu->addMenu(text(L10nKey::character));
    QActionGroup *characters = exclusiveGroup(character);
    for (const QVariant &entry : pet.characterOptions()) {
        const QVariantMap option = entry.toMap();
        const QString value = option.value(QStringLiteral("value")).toString();
        QAction *action = character->addAction(option.value(QStringLiteral("title")).toString());
        action->setCheckable(true);
        // A character is matched by its option's value, not by the title shown.
        action->setChecked(value == pet.selectedCharacterRawValue());
        characters->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [model, value] {
            if (model)
                model->selectCharacter(value);
        });
    }

    QMenu *languages = menu->addMenu(text(L10nKey::language));
    QActionGroup *languageChoices = exclusiveGroup(languages);
    // Language names are written in their own language and do not go through L10n, so each reads
    // the same whichever language is active.
    const std::pair<QString, QString> languageEntries[] = {
        {QStringLiteral("中文"), QStringLiteral("chinese")}, {QStringLiteral("English"), QStringLiteral("english")}};
    for (const auto &[title, value] : languageEntries) {
        QAction *action = languages->addAction(title);
        action->setCheckable(true);
        action->setChecked(pet.languageRawValue() == value);
        languageChoices->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [model, value = value] {
            if (model)
                model->selectLanguage(value);
        });
    }

    QAction *login = menu->addAction(text(L10nKey::launchAtLogin));
    login->setCheckable(true);
    login->setChecked(pet.isLaunchAtLoginEnabled());
    QObject::connect(login, &QAction::toggled, menu, [model](bool on) {
        if (model)
            model->setLaunchAtLoginEnabled(on);
    });

    if (trayEntries) {
        menu->addSeparator();
        QAction *corner = menu->addAction(text(L10nKey::returnToCorner));
        corner->setEnabled(trayEntries->canReturnToCorner);
        // The callback is copied out of the entries and tested before each call, because it may be
        // empty. The entry is greyed out when returning to the corner is not possible.
        QObject::connect(corner, &QAction::triggered, menu, [returnToCorner = trayEntries->returnToCorner] {
            if (returnToCorner)
                returnToCorner();
        });
    }

    if (pet.isAuthenticated()) {
        menu->addSeparator();
        QObject::connect(menu->addAction(text(L10nKey::signOut)), &QAction::triggered, menu, [model] {
            if (model)
                model->signOut();
        });
    }
    menu->addSeparator();
    if (trayEntries) {
        // A disabled label that joins the settings title and the version with a middle dot.
        QAction *version = menu->addAction(text(L10nKey::settingsTitle) + QStringLiteral(" · ") + trayEntries->version);
        version->setEnabled(false);
    }
    QObject::connect(menu->addAction(text(L10nKey::quit)), &QAction::triggered, menu, [model] {
        if (model)
            model->quit();
    });
    return menu;
}

void PetContextMenu::popup(PetViewModel &pet, QPoint globalPosition)
{
    QMenu *menu = build(pet);
    // build() leaves ownership with its caller; here Qt deletes the menu once it closes, and its
    // groups and connections go with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace quorril
