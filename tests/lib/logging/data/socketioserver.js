// A real Socket.IO 4 server on an ephemeral loopback port for the logging tests.
// Reports what it sees as JSON lines on standard output and obeys JSON commands
// read line by line from standard input. Resolves 'socket.io' through NODE_PATH.
'use strict';

const http = require('http');
const readline = require('readline');
const { Server } = require('socket.io');

const pingInterval = Number(process.env.SIO_PING_INTERVAL || 25000);
const pingTimeout = Number(process.env.SIO_PING_TIMEOUT || 20000);
const httpServer = http.createServer();
const io = new Server(httpServer, { pingInterval, pingTimeout, transports: ['websocket'] });

function report(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

function watch(nsp) {
    nsp.on('connection', (socket) => {
        report({ type: 'connect', nsp: nsp.name, id: socket.id,
                 query: socket.handshake.query, auth: socket.handshake.auth });
        socket.onAny((event, ...args) => {
            const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
            report({ type: 'event', nsp: nsp.name, event, args, ackWanted: ack !== null });
            if (ack)
                ack('acknowledged');
        });
        socket.on('disconnect', (reason) => report({ type: 'disconnect', nsp: nsp.name, reason }));
    });
}

watch(io.of('/'));
watch(io.of('/chat'));

function serverEmit(command) {
    const nsp = io.of(command.nsp || '/');
    const args = command.args || [];
    if (!command.ack) {
        nsp.emit(command.event, ...args);
        return;
    }
    nsp.timeout(command.timeout || 1000).emit(command.event, ...args, (err, responses) => {
        report({ type: 'ack', error: err ? String(err.message || err) : '', responses });
    });
}

const commands = {
    emit: serverEmit,
    disconnect: (command) => io.of(command.nsp || '/').disconnectSockets(command.close === true),
    exit: () => process.exit(0),
};

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    const command = JSON.parse(line);
    commands[command.cmd](command);
    report({ type: 'done', cmd: command.cmd });
});
process.stdin.on('end', () => process.exit(0));

httpServer.listen(0, '127.0.0.1', () => {
    report({ type: 'listening', port: httpServer.address().port });
});
