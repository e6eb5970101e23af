# The helper of OfficeServerRenderer (officeserver.cpp): starts one headless
# LibreOffice on a private profile, listening on a private pipe, and converts
# the files named on standard input through its UNO bridge, one line each:
#
#   in:   convert <TAB> input file URL <TAB> output file URL <TAB> filter name
#   out:  office <pid>        the office's process (group) id, once started
#         ready               connected: conversions may come
#         fail <text>         the office could not be started or reached; exits
#         ok                  one conversion done
#         error <text>        one conversion failed; the helper goes on
#         lost <text>         the office went away; exits
#
# End of input ends the office and the helper; so do SIGHUP, SIGTERM and SIGINT,
# and the end of the program that started the helper, however it ends.
#   python3 -c <this text> SOFFICE PROFILE_URL PIPE_NAME
import os
import signal
import subprocess
import sys
import threading
import time

parent = os.getppid()


def say(*words):
    sys.stdout.write(" ".join(str(w).replace("\n", " ").replace("\r", " ") for w in words) + "\n")
    sys.stdout.flush()


try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
    from com.sun.star.lang import DisposedException
except Exception as e:  # python3-uno missing
    say("fail", "Python の UNO モジュールがありません:", e)
    sys.exit(1)


def props(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name = name
        p.Value = value
        out.append(p)
    return tuple(out)


soffice, profile, pipe = sys.argv[1:4]
connect = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe
try:
    office = subprocess.Popen(
        [soffice, "-env:UserInstallation=" + profile, "--headless", "--invisible", "--nologo", "--norestore",
         "--nolockcheck", "--nodefault", "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)
except OSError as e:
    say("fail", soffice, "を起動できません:", e)
    sys.exit(1)


def end_office():
    try:
        os.killpg(office.pid, signal.SIGKILL)
    except OSError:
        pass
    office.wait()


# The office runs in a session of its own, out of reach of the terminal: the
# helper ends it when told to end, and when its parent is gone (its input
# closes then too, but not while a conversion holds the main thread).
END_SIGNALS = {signal.SIGHUP, signal.SIGTERM, signal.SIGINT}


def end_on_signal():
    signal.sigwait(END_SIGNALS)
    end_office()
    os._exit(1)


def end_with_parent():
    while os.getppid() == parent:
        time.sleep(0.2)
    end_office()
    os._exit(1)


signal.pthread_sigmask(signal.SIG_BLOCK, END_SIGNALS)
threading.Thread(target=end_on_signal, daemon=True).start()
threading.Thread(target=end_with_parent, daemon=True).start()
say("office", office.pid)


local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
context = None
while context is None:
    try:
        context = resolver.resolve(connect)
    except NoConnectException:
        if office.poll() is not None:
            say("fail", "LibreOffice が終了しました (終了コード %d)" % office.returncode)
            sys.exit(1)
        # The first conversion waits for this: a short step.
        time.sleep(0.01)
    except Exception as e:
        end_office()
        say("fail", e)
        sys.exit(1)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

# A template is data: its macros never run and its links are never followed.
LOAD = props(Hidden=True, ReadOnly=True, MacroExecutionMode=0, UpdateDocMode=0)

# Calc and the PDF export are loaded before the first report asks for them.
try:
    warm = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, props(Hidden=True))
    warm.close(True)
except Exception:
    pass
say("ready")

for line in sys.stdin:
    parts = line.rstrip("\n").split("\t")
    if len(parts) != 4 or parts[0] != "convert":
        say("error", "不正な要求:", line.strip())
        continue
    source, target, filter_name = parts[1:]
    doc = None
    try:
        doc = desktop.loadComponentFromURL(source, "_blank", 0, LOAD)
        if doc is None:
            say("error", "ファイルを読めません")
            continue
        doc.storeToURL(target, props(FilterName=filter_name, Overwrite=True))
        say("ok")
    except DisposedException as e:
        say("lost", e)
        end_office()
        sys.exit(1)
    except Exception as e:
        if office.poll() is not None:
            say("lost", e)
            sys.exit(1)
        say("error", getattr(e, "Message", "") or e)
    finally:
        if doc is not None:
            try:
                doc.close(True)
            except Exception:
                pass

try:
    desktop.terminate()
except Exception:
    pass
try:
    office.wait(10)
except subprocess.TimeoutExpired:
    end_office()
