// The COC page draws its rows by a script of its own, which a review never runs. This is the
// program's own copy of that drawing, run in the application world over the page: it takes
// the rows embedded in the page as the logger reads them back (the first array of six-text
// rows; an empty one only when no array holds rows) and writes every cell as text.
.pragma library

var drawScript = `(function () {
  function isRows(value) {
    return Array.isArray(value) && value.every(function (row) {
      return Array.isArray(row) && row.length === 6 && row.every(function (cell) {
        return typeof cell === "string";
      });
    });
  }
  // The index after the bracket that closes the one at start; -1 when none does.
  function arrayEnd(text, start) {
    var depth = 0;
    var inString = false;
    for (var i = start; i < text.length; ++i) {
      var c = text.charAt(i);
      if (inString) {
        if (c === "\\\\")
          ++i;
        else if (c === '"')
          inString = false;
      } else if (c === '"') {
        inString = true;
      } else if (c === "[") {
        ++depth;
      } else if (c === "]" && --depth === 0) {
        return i + 1;
      }
    }
    return -1;
  }
  function embeddedRows(text) {
    for (var at = text.indexOf("["); at >= 0; at = text.indexOf("[", at + 1)) {
      var end = arrayEnd(text, at);
      if (end < 0)
        continue;
      var value;
      try {
        value = JSON.parse(text.slice(at, end));
      } catch (error) {
        continue;
      }
      if (isRows(value) && value.length > 0)
        return value;
    }
    return [];
  }
  function rowsBody() {
    var body = document.getElementById("activity-rows");
    if (body)
      return body;
    var table = document.createElement("table");
    body = document.createElement("tbody");
    body.id = "activity-rows";
    table.appendChild(body);
    (document.body || document.documentElement).appendChild(table);
    return body;
  }
  // Cells in display order: time stamp, type, description, file, hash, URL.
  var columns = [
    { element: 0, mono: true },
    { element: 1, type: true },
    { element: 2 },
    { element: 4, mono: true },
    { element: 5, mono: true },
    { element: 3, mono: true }
  ];
  var typeClasses = { System: "type-System", Browser: "type-Browser", User: "type-User" };
  var rows = embeddedRows(document.documentElement.outerHTML);
  var body = rowsBody();
  body.textContent = "";
  rows.forEach(function (row) {
    var tr = document.createElement("tr");
    columns.forEach(function (column) {
      var td = document.createElement("td");
      var value = row[column.element];
      if (value === "") {
        td.textContent = "\\u2014";
        td.className = "empty";
      } else {
        td.textContent = value;
        if (column.mono)
          td.classList.add("mono");
        if (column.type && Object.prototype.hasOwnProperty.call(typeClasses, value))
          td.classList.add(typeClasses[value]);
      }
      tr.appendChild(td);
    });
    body.appendChild(tr);
  });
  return rows.length;
})();`
