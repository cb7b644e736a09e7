#!/usr/bin/env python3
"""Serve um arquivo de tarifas do Pulsim por HTTP, para uma instalação que
tenha o seu próprio servidor de atualização.

O arquivo (o Tarifas.dat gerado pelo Pulsim, em texto Windows-1252) é lido de
novo a cada pedido, então basta trocá-lo para publicar tarifas novas. Cada
resposta leva o cabeçalho Last-Modified com a data de modificação do arquivo:
é por ela que o Pulsim decide se o arquivo do servidor é mais novo que o seu.

Uso:
    tools/serve_tariffs.py --arquivo Tarifas.dat --porta 8080
    tools/serve_tariffs.py --arquivo /srv/pulsim/Tarifas.dat --caminho /pulsim/pulsimtax.zip

Veja tools/servidor-tarifas.md.
"""

import argparse
import email.utils
import http.server
import os
import sys

# O Pulsim recusa arquivos de tarifas maiores que isto.
MAX_SIZE = 1024 * 1024
FILE_NAME = "pulsimtax.zip"


class TariffHandler(http.server.BaseHTTPRequestHandler):
    server_version = "PulsimTarifas/1.0"

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        if self.path.split("?", 1)[0] != self.server.url_path:
            self.send_error(404, "Arquivo não encontrado")
            return
        try:
            with open(self.server.tariff_file, "rb") as tariff:
                modified = os.fstat(tariff.fileno()).st_mtime
                body = tariff.read(MAX_SIZE + 1)
        except OSError as error:
            self.log_error("não foi possível ler %s: %s", self.server.tariff_file, error)
            self.send_error(503, "Arquivo de tarifas indisponível")
            return
        if len(body) > MAX_SIZE:
            self.log_error("%s passa de %d bytes; o Pulsim o recusaria", self.server.tariff_file, MAX_SIZE)
            self.send_error(503, "Arquivo de tarifas grande demais")
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if with_body:
            self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser(description="Serve um arquivo de tarifas do Pulsim por HTTP.")
    parser.add_argument("--arquivo", default="Tarifas.dat", help="o arquivo de tarifas (padrão: Tarifas.dat)")
    parser.add_argument("--endereco", default="0.0.0.0", help="o endereço onde escutar (padrão: todos)")
    parser.add_argument("--porta", type=int, default=8080, help="a porta (padrão: 8080; 0 escolhe uma livre)")
    parser.add_argument("--caminho", default="/pulsim/" + FILE_NAME,
                        help="o caminho do arquivo no servidor, terminado em " + FILE_NAME)
    options = parser.parse_args()

    if not options.caminho.startswith("/") or not options.caminho.endswith("/" + FILE_NAME):
        parser.error("o caminho deve começar com / e terminar em /" + FILE_NAME)
    if not os.path.isfile(options.arquivo):
        parser.error("o arquivo de tarifas não existe: " + options.arquivo)

    server = http.server.ThreadingHTTPServer((options.endereco, options.porta), TariffHandler)
    server.tariff_file = os.path.abspath(options.arquivo)
    server.url_path = options.caminho
    host, port = server.server_address[:2]
    print("Servindo %s em http://%s:%d%s" % (server.tariff_file, host, port, options.caminho), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
