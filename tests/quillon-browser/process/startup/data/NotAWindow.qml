import QtQuick

Item {
    property string route
    property int screenIndex
}
