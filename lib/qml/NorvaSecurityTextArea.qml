// Skeleton: replaced by the component.
import QtQuick

Item {}
