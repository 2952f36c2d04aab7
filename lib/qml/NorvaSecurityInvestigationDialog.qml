// Skeleton: replaced by the dialog.
import QtQuick

Item {}
