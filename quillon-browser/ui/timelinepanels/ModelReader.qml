// The guarded reader of a live panel's recorder: a missing model, a missing or null property
// or a read that throws gives the fallback, so a panel without its model shows its
// not-connected state instead of failing. Bindings that call it follow the property read.
import QtQuick

QtObject {
    property var model: null

    function modelProperty(propertyName, fallbackValue) {
        if (!model)
            return fallbackValue
        try {
            const value = model[propertyName]
            return value === undefined || value === null ? fallbackValue : value
        } catch (error) {
            return fallbackValue
        }
    }

    function modelText(propertyName, fallbackValue) {
        const value = modelProperty(propertyName, fallbackValue)
        return value === undefined || value === null ? "" : String(value)
    }
}
