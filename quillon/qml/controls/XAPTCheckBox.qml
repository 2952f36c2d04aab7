import QtQuick

// The about dialog's check box: the case manager's check box under a name that
// clashes with no Quick Controls type, so it is written without a qualifier.
CheckBox {
}
