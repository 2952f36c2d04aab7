"""Serves https on 127.0.0.1 with a leaf certificate and its chain.

Usage: tlschainserver.py PORT CERTIFICATE KEY CHAIN

Every GET gets a small page and the connection closes after it, so that each load
makes a TLS handshake of its own. Each connection has a thread of its own and a
connection that never completes a request is dropped after a few seconds: an idle
connection a client opened ahead of time holds up no other.
"""
import http.server
import ssl
import sys
import tempfile


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    timeout = 10

    def setup(self):
        self.request.settimeout(self.timeout)
        self.request.do_handshake()
        super().setup()

    def do_GET(self):
        body = b"<html><body>tls chain server</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Aborted handshakes and dropped idle connections are expected.
        pass


def main():
    port, certificate, key, chain = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    with tempfile.NamedTemporaryFile("w", suffix=".pem") as combined:
        for path in (certificate, chain):
            with open(path) as part:
                combined.write(part.read().strip() + "\n")
        combined.flush()
        context.load_cert_chain(combined.name, key)
    server = Server(("127.0.0.1", int(port)), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    server.serve_forever()


if __name__ == "__main__":
    main()
