#!/usr/bin/env python3
"""Serves the web page on 127.0.0.1 for a browser that can only take a screenshot once a page has
loaded: the page's last bytes are held back for a while, so that its load, and so the screenshot,
comes that long after its script started. The path says how long and under which policy:

  /SECONDS/POLICY/page.html   held back SECONDS (a decimal number, at most 30); POLICY one of
                              none (no Content-Security-Policy), strictest (the one given with
                              --strictest), blocked (script-src 'none': the page's script is blocked)

  held_page.py PAGE PORT_FILE [--strictest POLICY]

The port it listens on (a free one) is written to PORT_FILE once it listens.
"""
import argparse
import http.server
import os
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("page")
    p.add_argument("port_file")
    p.add_argument("--strictest", default="default-src 'none'")
    a = p.parse_args()
    page = open(a.page, "rb").read()
    policies = {"none": None, "strictest": a.strictest, "blocked": "script-src 'none'"}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            parts = self.path.split("?", 1)[0].split("/")
            try:
                _, seconds, policy, name = parts
                hold = float(seconds)
            except ValueError:
                hold, policy, name = -1, "", ""
            if name != "page.html" or policy not in policies or not 0 <= hold <= 30:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.send_header("Cache-Control", "no-store")
            if policies[policy]:
                self.send_header("Content-Security-Policy", policies[policy])
            self.end_headers()
            held = 16  # "</body>" and "</html>": the document is not whole until they come
            self.wfile.write(page[:-held])
            self.wfile.flush()
            time.sleep(hold)
            self.wfile.write(page[-held:])

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(a.port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(a.port_file + ".part", a.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
