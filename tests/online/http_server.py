#!/usr/bin/python3
"""The tests' web server: answers per path as a JSON route table says, and also serves
requests sent to it as an HTTP proxy (absolute address in the request line), logging each
request with its Proxy-Authorization header.

Usage: http_server.py ROUTES.json LOG.jsonl [--tls CERT KEY]
Prints the port it listens on (127.0.0.1, chosen by the system) on the first line.

A route: {"status": 200, "body": "text", "file": "path", "type": "text/plain",
          "delay": seconds, "location": "/elsewhere", "cut": true, "no_length": true,
          "trickle": seconds between chunks of 8 KiB}
"""
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# However a test ends, the server does not outlive it by much.
LIFETIME_SECONDS = 300


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        target = self.path
        proxied = target.startswith("http://") or target.startswith("https://")
        path = urllib.parse.urlsplit(target).path if proxied else target.split("?", 1)[0]
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({
                    "target": target,
                    "path": path,
                    "proxied": proxied,
                    "proxy_authorization": self.headers.get("Proxy-Authorization", ""),
                }) + "\n")
        route = self.server.routes.get(path)
        if route is None:
            self.send_error(404)
            return
        time.sleep(route.get("delay", 0))
        body = route.get("body", "").encode("utf-8")
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        self.send_header("Content-Type", route.get("type", "text/plain"))
        if not route.get("no_length"):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if route.get("cut"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            return
        if route.get("trickle"):
            try:
                for start in range(0, len(body), 8192):
                    self.wfile.write(body[start:start + 8192])
                    self.wfile.flush()
                    time.sleep(route["trickle"])
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        self.wfile.write(body)


def main():
    routes_path, log_path = sys.argv[1], sys.argv[2]
    with open(routes_path, encoding="utf-8") as f:
        routes = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.routes = routes
    server.log_path = log_path
    server.log_lock = threading.Lock()
    if len(sys.argv) == 6 and sys.argv[3] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
