// Runs in the page before its scripts: a user whose install of the virtual microphone failed and
// who chose to install it later, so the permission gate lets the session run without it; past the
// first start, so the interpreter setup does not ask again.
export function deferVirtualMicInstall(): void {
  localStorage.setItem('lc_vmic_install_failed', '1');
  localStorage.setItem('lc_vmic_deferred', '1');
  localStorage.setItem('lc_speaker_setup_done', '1');
}
