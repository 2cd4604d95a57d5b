pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorril.Fortune
import Quorril.L10n
import Quorril.Ui

// What both fortune forms look like: a fixed header, the scrolling cards
// (birth details, any cards of the form's own, the focus card) and a fixed
// footer with the privacy note and the submit button. Everything it shows and
// changes lives in `form`.
Rectangle {
    id: root
    required property FortuneFormModel form
    property string titleKey
    property string subtitleKey
    property string headerSymbol
    property string focusTitleKey
    property string focusHintKey
    property string focusSymbol
    property string placeholderKey
    property string selectionRequiredKey
    property real topicMinimumWidth: 116
    // Cards between the birth details and the focus card.
    default property alias extraCards: extra.data

    color: VantelleConversationTheme.white

    // The header.
    Rectangle {
        id: header
        objectName: "header"
        width: parent.width
        height: Math.max(82, headerRow.implicitHeight + 16)
        color: VantelleConversationTheme.headerSurface
        z: 1
        Row {
            id: headerRow
            x: 24
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter
            spacing: 13
            Monogram {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text(root.form.glyphKey)
                chinese: Texts.chinese
            }
            Column {
                width: headerRow.width - 42 - 24 - 2 * headerRow.spacing - 2
                spacing: 3
                anchors.verticalCenter: parent.verticalCenter
                Heading {
                    objectName: "title"
                    width: parent.width
                    text: Texts.text(root.form.nameKey) + " · " + Texts.text(root.titleKey)
                }
                Text {
                    objectName: "subtitle"
                    width: parent.width
                    text: Texts.text(root.subtitleKey)
                    textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    color: VantelleConversationTheme.secondaryInk
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            SymbolImage {
                name: root.headerSymbol
                color: VantelleConversationTheme.bronzeHighlight
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: VantelleConversationTheme.separator }
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBar { policy: T.ScrollBar.AsNeeded }

        Column {
            id: cards
            x: 24
            y: 20
            width: scroller.width - 48
            spacing: 16

            FortuneCard {
                objectName: "birthDetailsCard"
                width: cards.width
                title: Texts.text("dailyFortuneBirthDetails")
                symbol: "person.text.rectangle"
                Column {
                    width: parent.width
                    spacing: 15
                    Column {
                        width: parent.width
                        spacing: 7
                        FortuneFieldLabel { text: Texts.text("dailyFortuneGender") }
                        FortuneChoiceRow {
                            objectName: "genderRow"
                            choices: root.form.genders
                            chosen: root.form.gender
                            onChoose: (id) => root.form.chooseGender(id)
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: VantelleConversationTheme.separator }
                    Row {
                        width: parent.width
                        spacing: VantelleConversationTheme.spacingXXL
                        Column {
                            width: (parent.width - parent.spacing) / 2
                            spacing: 7
                            FortuneFieldLabel { text: Texts.text("dailyFortuneBirthDate") }
                            DateField {
                                id: birthDateField
                                objectName: "birthDateField"
                                width: Math.min(parent.width, 200)
                                year: root.form.birthYear
                                month: root.form.birthMonth
                                day: root.form.birthDay
                                form: root.form
                                onPicked: (y, m, d) => root.form.setBirthDate(y, m, d)
                            }
                        }
                        Column {
                            width: (parent.width - parent.spacing) / 2
                            spacing: 7
                            FortuneFieldLabel { text: Texts.text("dailyFortuneBirthTime") }
                            TimeField {
                                id: birthTimeField
                                objectName: "birthTimeField"
                                width: Math.min(parent.width, 140)
                                hour: root.form.birthHour
                                minute: root.form.birthMinute
                                onPicked: (h, m) => root.form.setBirthTime(h, m)
                            }
                        }
                    }
                }
            }

            Column {
                id: extra
                width: cards.width
                spacing: 16
                visible: children.length > 0
            }

            FortuneCard {
                objectName: "focusCard"
                width: cards.width
                title: Texts.text(root.focusTitleKey)
                symbol: root.focusSymbol
                Column {
                    width: parent.width
                    spacing: 13
                    Text {
                        width: parent.width
                        text: Texts.text(root.focusHintKey)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        color: VantelleConversationTheme.secondaryInk
                    }
                    TopicGrid {
                        id: presetGrid
                        objectName: "presetGrid"
                        width: parent.width
                        minimumCellWidth: root.topicMinimumWidth
                        model: root.form.topics
                        // A string list reaches QML as an array, whose methods Qt 6.4's checker does not know.
                        delegate: Chip {
                            required property fortuneChoice modelData
                            variant: Chip.Tile
                            width: presetGrid.cellWidth
                            text: Texts.text(modelData.titleKey)
                            symbol: "plus.circle"
                            checked: root.form.selectedTopicIDs.indexOf(modelData.id) >= 0 // qmllint disable type
                            onClicked: root.form.toggleTopic(modelData.id)
                        }
                    }
                    FortuneFieldLabel {
                        objectName: "savedTagsLabel"
                        visible: root.form.savedCustomTopics.length > 0
                        text: Texts.text("dailyFortuneSavedTags")
                    }
                    TopicGrid {
                        id: savedGrid
                        objectName: "savedGrid"
                        visible: root.form.savedCustomTopics.length > 0
                        width: parent.width
                        minimumCellWidth: root.topicMinimumWidth
                        model: root.form.savedCustomTopics
                        // A saved own topic: the chip selects it, the "x" at its end deletes it at once.
                        delegate: Chip {
                            id: saved
                            required property string modelData
                            variant: Chip.Tile
                            width: savedGrid.cellWidth
                            symbol: "bookmark"
                            spacing: 5
                            rightPadding: 0
                            trailingInset: 27
                            text: modelData
                            // The string list's indexOf, as in the grid above.
                            checked: root.form.selectedCustomTopics.indexOf(modelData) >= 0 // qmllint disable type
                            onClicked: root.form.toggleCustomTopic(modelData)

                            Button {
                                objectName: "deleteTopic"
                                variant: Button.Link
                                width: 27
                                height: 31
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "xmark"
                                symbolSize: 9
                                highlighted: saved.checked
                                Accessible.name: Texts.text("dailyFortuneDeleteTag")
                                onClicked: root.form.removeCustomTopic(saved.modelData)
                            }
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: VantelleConversationTheme.separator }
                    Column {
                        width: parent.width
                        spacing: 7
                        FortuneFieldLabel { text: Texts.text("dailyFortuneCustomFocus") }
                        Row {
                            width: parent.width
                            spacing: VantelleConversationTheme.spacingS
                            TextField {
                                id: topicField
                                objectName: "customTopicField"
                                width: parent.width - addTag.width - parent.spacing
                                variant: TextField.Quiet
                                text: root.form.customTopicDraft
                                placeholderText: Texts.text(root.placeholderKey)
                                onTextEdited: root.form.customTopicDraft = text
                                onAccepted: root.form.addCustomTopic()
                            }
                            Button {
                                id: addTag
                                objectName: "addTag"
                                variant: Button.Plate
                                width: implicitWidth
                                height: 36
                                leftPadding: 11
                                rightPadding: 11
                                spacing: 5
                                font.pixelSize: VantelleConversationTheme.footnoteSize
                                symbol: "plus"
                                symbolSize: 11
                                text: Texts.text("dailyFortuneAddTag")
                                enabled: root.form.canAddCustomTopic
                                opacity: enabled ? 1 : 0.45
                                onClicked: root.form.addCustomTopic()
                            }
                        }
                    }
                }
            }
        }
    }

    // The footer.
    Rectangle {
        id: footer
        objectName: "footer"
        width: parent.width
        height: Math.max(68, privacy.implicitHeight + 24)
        anchors.bottom: parent.bottom
        color: VantelleConversationTheme.white
        Rectangle { anchors.fill: parent; color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.5) }
        Rectangle { width: parent.width; height: 1; color: VantelleConversationTheme.separator }
        Row {
            id: privacy
            x: 24
            width: parent.width - 48 - submit.width - 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            SymbolImage {
                name: "lock.shield"
                color: VantelleConversationTheme.secondaryInk
                width: 12
                height: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: parent.width - 17
                text: Texts.text("dailyFortunePrivacyNote")
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.footnoteSize
                color: VantelleConversationTheme.secondaryInk
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        // A disabled button sees no pointer: the hover that shows its hint is
        // taken by the item around it.
        Item {
            width: submit.width
            height: submit.height
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            HoverHandler { id: submitHover }
            Button {
                id: submit
                objectName: "submitButton"
                readonly property string hint: Texts.text(enabled ? root.form.submitTitleKey : root.selectionRequiredKey)
                width: implicitWidth
                variant: Button.Submit
                height: 38
                leftPadding: 18
                rightPadding: 18
                spacing: 7
                enabled: root.form.canSubmit
                text: Texts.text(root.form.submitTitleKey)
                symbol: "sparkles"
                Accessible.description: hint
                onClicked: {
                    // Typed text that is no day or time gives way first: the
                    // fields show what is sent.
                    birthDateField.commitText()
                    birthTimeField.commitText()
                    root.form.submit()
                }
                ToolTip {
                    objectName: "submitHint"
                    visible: submitHover.hovered
                    delay: 400
                    text: submit.hint
                }
            }
        }
    }
}
