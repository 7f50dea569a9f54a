"""Certificate authorities and server certificates made with openssl for the
tests' HTTPS peers. They live two days and are trusted only where a test
trusts them: in its own Wine prefix, never on the machine."""
import os
import ssl
import subprocess


def make_authority(folder, name):
    """The authority's key and certificate files."""
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=Helvin delivery test " + name,
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"], check=True, capture_output=True)
    return key, cert


def make_server_certificate(folder, name, authority, host_names=("DNS:localhost", "IP:127.0.0.1")):
    """A server certificate for host_names (subjectAltName entries) signed by
    the authority, as a TLS context that serves it."""
    key, cert, request = (os.path.join(folder, name + ext) for ext in (".key", ".pem", ".csr"))
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w") as out:
        out.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\n" % ",".join(host_names))
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
                    "-subj", "/CN=" + host_names[0].split(":", 1)[1]], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-req", "-in", request, "-CA", authority[1], "-CAkey", authority[0],
                    "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context
