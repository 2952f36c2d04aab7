'use strict';
// Validates one HAR file with har-validator (resolved through NODE_PATH);
// exits non-zero and prints the schema errors when it is not valid HAR 1.2.
const fs = require('fs');
const validator = require('har-validator');

const path = process.argv[2];
let document;
try {
    document = JSON.parse(fs.readFileSync(path, 'utf8'));
} catch (error) {
    console.error(`${path}: not JSON: ${error.message}`);
    process.exit(2);
}
validator.har(document).then(
    () => process.exit(0),
    (error) => {
        console.error(`${path}: ${error.message}`);
        console.error(JSON.stringify(error.errors || [], null, 1));
        process.exit(1);
    });
