#!/usr/bin/env python3
"""Writes data/DataFrames.xml and data/lang_frames.xml from the tables below.

Usage: scripts/gen_frame_catalogue.py data
Edit the tables here rather than the two XML files, then run it and commit all three.
"""
import sys, os
from xml.sax.saxutils import quoteattr, escape

# ---------------------------------------------------------------- item kinds
class I:
    def __init__(s, name, vt, n, value='', fixed=False, template=False, ref=None):
        s.name, s.vt, s.n, s.value, s.fixed, s.template, s.ref = name, vt, n, value, fixed, template, ref
        s.group = []
def tok(h): return len(h.split())
def F(name, h): return I(name, 'hex', tok(h), h, fixed=True)
def H(name, n, v=None): return I(name, 'hex', n, v if v is not None else ' '.join(['00'] * n))
def S(name, n, v=''): return I(name, 'string', n, v)
def R(name, n, v): return I(name, 'hex_range', n, v)
def O(name, v): return I(name, 'options', 1, v)
def P(name, v): return I(name, 'input_data', tok(v), v)
def LEN(name, n, target): return I(name, 'calc_len', n, ' '.join(['00'] * n), ref=('len', target))
def SUM(name, n, first, last): return I(name, 'calc_crc', n, ' '.join(['00'] * n), ref=('sum', first, last))
def REP(name, n, v, group):
    it = I(name, 'repeat_cnt', n, v, ref=('rep',))
    it.group = group
    for g in group: g.template = True
    return it

def expand(items):
    out = []
    for it in items:
        out.append(it)
        out.extend(it.group)
    return out

# ---------------------------------------------------------------- texts
TEXTS = {}   # key -> (en, zh)
def text(key, en, zh):
    if key in TEXTS and TEXTS[key] != (en, zh):
        raise SystemExit('two texts for ' + key)
    TEXTS[key] = (en, zh)
def item_text(key, en, zh, den, dzh):
    text(key, en, zh); text(key + '_desc', den, dzh)

# Keys already defined by the program's other language files (properties, options).
EXISTING = set()

RESTRAINTS = []  # (name, min, max, [(value, desc)])
def restraint(name, lo, hi, options=()):
    RESTRAINTS.append((name, lo, hi, list(options)))

FRAMES = []
def frame(key, en, zh, proto, ftype, addr, response, items):
    text(key, en, zh)
    FRAMES.append((key, proto, ftype, addr, response, expand(items)))

# ---------------------------------------------------------------- shared items
def hdr(): return F('frm_item_header', 'AB BC CD')
def code(c): return F('FrameCode', c)
def end(v='AA'): return F('frm_item_end', v)
def tgt(v='00 01'): return H('frm_item_target_addr', 2, v)
def status(): return O('frm_item_status', '00')
def echo(n): return H('frm_item_echo', n)

def cfg_req(c, *payload): return [hdr(), code(c), *payload, end()]
def cfg_rsp(c, *payload): return [hdr(), code(c), *payload]
def ext(c, *payload): return [F('frm_item_ext_header', 'DE DF EF'), code(c), *payload]

item_text('FrameCode', 'Command code', '命令码', 'Command code of the frame', '帧的命令码')
item_text('frm_item_header', 'Header', '帧头', 'Start of a configuration frame: AB BC CD', '配置帧起始：AB BC CD')
item_text('frm_item_ext_header', 'Header', '帧头', 'Start of an extension frame: DE DF EF', '扩展帧起始：DE DF EF')
item_text('frm_item_end', 'End', '帧尾', 'End byte of the frame', '帧结束字节')
item_text('frm_item_target_addr', 'Target address', '目标地址', 'Short network address of the module the frame is for (high byte first)', '目标模块的短网络地址（高字节在前）')
item_text('frm_item_status', 'Status', '状态', 'Result reported by the module: 00 success', '模块返回的结果：00 表示成功')
item_text('frm_item_echo', 'Echoed bytes', '回显字节', 'Bytes the module repeats from the request', '模块从请求中回显的字节')
item_text('frm_item_reserved', 'Reserved', '保留', 'Bytes without a meaning of their own', '无特定含义的字节')
restraint('frm_item_status', 0, 255, [(0, 'frm_opt_success'), (1, 'frm_opt_failure')])
text('frm_opt_success', 'Success', '成功'); text('frm_opt_failure', 'Failure', '失败')

# Options and ranges shared with the module descriptor files (their keys are translated there).
BAUD = [(i, b) for i, b in enumerate(['1200', '2400', '4800', '9600', '19200', '38400', '57600', '115200'])]
NODE = [(0, 'terminal_dev'), (1, 'route_dev'), (2, 'coordinator_dev')]
for k, lo, hi, opts in [
    ('WorkType', 0, 2, NODE), ('WorkType_QorMesh', 0, 2, NODE),
    ('Channel', 11, 26, [(c, 'Channel-%d(%dMHz)' % (c, 2405 + 5 * (c - 11))) for c in range(11, 27)]),
    ('PanId', 0, 65535, []), ('MyAddr', 0, 65535, []), ('DstAddr', 0, 65535, []),
    ('PowerLevel', 0, 3, [(0, 'power_low'), (1, 'power_medium'), (2, 'power_high'), (3, 'power_max')]),
    ('PowerLevel_QorMesh', 0, 3, [(0, 'power_low'), (1, 'power_medium'), (2, 'power_high'), (3, 'power_max')]),
    ('SendRetryNum', 0, 10, []), ('SendRetrySpace', 0, 255, []),
    ('BaudRate', 0, 7, BAUD), ('BaudRate_QorMesh', 0, 7, BAUD),
    ('DataBit', 0, 1, [(0, '8'), (1, '7')]), ('StopBit', 0, 1, [(0, '1'), (1, '2')]),
    ('ParityBit', 0, 2, [(0, 'parity_none'), (1, 'parity_odd'), (2, 'parity_even')]),
    ('SendMode', 0, 2, [(0, 'transparent_mode'), (1, 'unicast_mode'), (2, 'broadcast_mode')]),
    ('RecvModeDataFmt', 0, 2, [(0, 'recv_data_only'), (1, 'recv_with_src_addr'), (2, 'recv_with_src_mac')]),
    ('SerialInterval_QorMesh', 0, 255, []), ('DestGroup', 0, 65535, []),
    ('SleepTime', 0, 65535, []), ('RecDelayTime', 0, 65535, []), ('TransmitDelayTime', 0, 65535, []),
    ('router_max_ttl', 1, 20, []), ('temp_router_max_ttl', 0, 65535, []), ('dev_find_router_timeout', 0, 65535, []),
    ('message_timeout', 0, 65535, []), ('short_tran_timeout', 0, 255, []), ('short_tran_retry_num', 0, 255, []),
    ('temp_minrssi', 0, 255, []), ('temp_optrssi', 0, 255, []), ('router_forward_timeout', 0, 65535, []),
    ('router_forward_retry_num', 0, 255, []),
    ('AiryRate', 1, 6, [(1, '0.3kbps'), (2, '1.2kbps'), (3, '2.4kbps'), (4, '4.8kbps'), (5, '9.6kbps'), (6, '19.2kbps')]),
    ('SerialInterval', 0, 255, []),
    ('DevStatus', 0, 2, [(0, 'status_normal'), (1, 'status_busy'), (2, 'status_fault')]),
    ('WorkModeLoRa', 0, 3, [(0, 'mode_normal'), (1, 'mode_wakeup'), (2, 'mode_powersave'), (3, 'mode_sleep')]),
]:
    EXISTING.add(k)
    restraint(k, lo, hi, opts)
for k in ['DevName', 'Password', 'MyMAC', 'DstMAC', 'DevID']:
    EXISTING.add(k)

# ---------------------------------------------------------------- ZigBee configuration frames
ZB = {'qormesh': 'QorMesh', 'swiftbee': 'SwiftBee', 'dozebee': 'DozeBee', 'qornet': 'QORNET'}
ZB_ZH = {'qormesh': 'QorMesh', 'swiftbee': 'SwiftBee', 'dozebee': 'DozeBee', 'qornet': 'QORNET'}

item_text('frm_item_cur_addr', 'Current address', '当前地址', 'Short address the module has now (high byte first)', '模块当前的短地址（高字节在前）')
item_text('frm_item_work_setting', 'Work setting', '工作类型设置', 'Node type byte of the configuration block', '配置块中的节点类型字节')
item_text('frm_item_send_mode_bits', 'Send mode bits', '发送模式位', 'Bits 0-2 transmit mode, bit 3 with MAC, bit 4 destination kind, bits 5-6 unicast data format', '位0-2 发送方式，位3 带MAC，位4 目标类型，位5-6 单播数据格式')
item_text('frm_item_marker', 'Marker', '标志字节', 'Marker byte of a configuration reply: 55, AA or F1', '配置应答的标志字节：55、AA 或 F1')
item_text('frm_item_module_type', 'Module type code', '模块类型码', 'Module type code: 1 SwiftBee/DozeBee, 2 QORNET, 3 SwiftBee variant, 4 QorMesh', '模块类型码：1 SwiftBee/DozeBee，2 QORNET，3 SwiftBee 变种，4 QorMesh')
item_text('frm_item_firmware', 'Firmware version', '固件版本', 'Firmware version (16 bits, high byte first)', '固件版本（16位，高字节在前）')
restraint('frm_item_marker', 0, 255, [(0x55, '55'), (0xAA, 'AA'), (0xF1, 'F1')])

def zb_block(wt, reply):
    """Configuration block fields from the channel on, for a work type."""
    qm = wt == 'qormesh'
    if reply:
        setting = H('frm_item_work_setting', 1) if wt == 'qornet' else O('WorkType_QorMesh' if qm else 'WorkType', '02' if qm else '01')
    else:
        setting = F('frm_item_work_setting', '02') if wt == 'qornet' else O('WorkType_QorMesh' if qm else 'WorkType', '02' if qm else '01')
    items = [S('DevName', 16, 'Module'), S('Password', 16, '40517'), setting,
             O('Channel', '0B'), R('PanId', 2, '1A 2B'), R('MyAddr', 2, '00 01'), H('MyMAC', 8, '00 12 4B 00 00 00 00 01'),
             R('DstAddr', 2, '00 00'), H('DstMAC', 8)]
    if qm:
        items += [O('RecvModeDataFmt', '00'), O('PowerLevel_QorMesh', '03'), R('DestGroup', 2, '00 00'),
                  O('BaudRate_QorMesh', '03')]
    else:
        items += [H('frm_item_reserved', 1) if reply else F('frm_item_reserved', '00'), O('PowerLevel', '03'),
                  R('SendRetryNum', 1, '03'), R('SendRetrySpace', 1, '0A'), O('BaudRate', '03')]
    items += [O('DataBit', '00'), O('StopBit', '00'), O('ParityBit', '00')]
    items += [H('frm_item_send_mode_bits', 1)] if qm else [O('SendMode', '00')]
    if qm:
        items += [R('SerialInterval_QorMesh', 1, '0A'), H('frm_item_reserved', 2) if reply else F('frm_item_reserved', '00 00')]
    elif wt == 'dozebee':
        items += [R('SleepTime', 2, '00 00'), R('RecDelayTime', 2, '00 00'), R('TransmitDelayTime', 2, '00 00')]
    elif wt == 'qornet':
        items += [R('router_max_ttl', 1, '0A'), R('temp_router_max_ttl', 2, '00 05'), R('dev_find_router_timeout', 2, '00 64'),
                  R('router_forward_timeout', 2, '00 64'), R('router_forward_retry_num', 1, '03'), R('message_timeout', 2, '03 E8'),
                  R('short_tran_timeout', 1, '0A'), R('short_tran_retry_num', 1, '03'), R('temp_minrssi', 1, '00'), R('temp_optrssi', 1, '00')]
    return items

TYPE_CODE = {'qormesh': '00 04', 'swiftbee': '00 01', 'swiftbee_variant': '00 03', 'dozebee': '00 01', 'qornet': '00 02'}
frame('frm_zb_read_local_cfg', 'Read local configuration', '读取本地配置', 'zigbee_all,lora', 'forever', '', False, cfg_req('D1'))
frame('frm_zb_read_remote_cfg', 'Read remote configuration', '读取远程配置', 'zigbee_all', 'forever', 'short', False, cfg_req('D5', tgt()))
for wt, name in ZB.items():
    frame('frm_zb_write_cfg_' + wt, 'Write configuration (%s)' % name, '写入配置（%s）' % name, wt, 'forever', 'short', False,
          cfg_req('D6', H('frm_item_cur_addr', 2, '00 01'), *zb_block(wt, False)))
for wt in ['qormesh', 'swiftbee', 'swiftbee_variant', 'dozebee', 'qornet']:
    base = wt.split('_')[0]
    label = ZB[base] + (' variant' if wt.endswith('variant') else '')
    zlabel = ZB[base] + ('变种' if wt.endswith('variant') else '')
    for cmd, key, en, zh in [('D1', 'local', 'Local configuration reply', '本地配置应答'), ('D5', 'remote', 'Remote configuration reply', '远程配置应答')]:
        frame('frm_zb_%s_cfg_rsp_%s' % (key, wt), '%s (%s)' % (en, label), '%s（%s）' % (zh, zlabel), base, 'forever', '', True,
              cfg_rsp(cmd, *zb_block(base, True), O('frm_item_marker', '55'), F('frm_item_module_type', TYPE_CODE[wt]), H('frm_item_firmware', 2, '01 00')))
frame('frm_zb_write_cfg_rsp', 'Write configuration reply', '写入配置应答', 'zigbee_all', 'forever', '', True, cfg_rsp('D6', echo(2), status()))

item_text('frm_item_zb_channel', 'Channel', '信道', 'Channel the local module switches to until it is reset', '本地模块临时切换到的信道（复位后恢复）')
restraint('frm_item_zb_channel', 11, 26)
frame('frm_zb_set_channel', 'Switch local channel', '切换本地信道', 'zigbee_all', 'temporary', '', False, cfg_req('D2', R('frm_item_zb_channel', 1, '0B')))
frame('frm_zb_set_channel_rsp', 'Switch local channel reply', '切换本地信道应答', 'zigbee_all', 'temporary', '', True, cfg_rsp('D2', status()))

item_text('frm_item_type_code_high', 'Module type code (high byte)', '模块类型码（高字节）', 'High byte of the module type code: 00', '模块类型码高字节：00')
item_text('frm_item_type_code', 'Module type code', '模块类型码', 'Low byte of the module type code', '模块类型码低字节')
restraint('frm_item_type_code', 1, 4, [(1, 'frm_opt_type_swiftbee'), (2, 'frm_opt_type_qornet'), (3, 'frm_opt_type_swiftbee_variant'), (4, 'frm_opt_type_qormesh')])
text('frm_opt_type_swiftbee', 'SwiftBee / DozeBee', 'SwiftBee / DozeBee'); text('frm_opt_type_qornet', 'QORNET', 'QORNET')
text('frm_opt_type_swiftbee_variant', 'SwiftBee variant', 'SwiftBee 变种'); text('frm_opt_type_qormesh', 'QorMesh', 'QorMesh')
def typecode(v='04'): return [F('frm_item_type_code_high', '00'), O('frm_item_type_code', v)]
frame('frm_zb_reset', 'Reset module', '模块复位', 'zigbee_all', 'special', 'short', False, cfg_req('D9', tgt(), *typecode()))
frame('frm_zb_factory_reset', 'Restore factory settings', '恢复出厂设置', 'zigbee_all', 'special', 'short', False, cfg_req('DA', tgt(), *typecode()))
frame('frm_zb_factory_reset_rsp', 'Restore factory settings reply', '恢复出厂设置应答', 'zigbee_all', 'special', '', True, cfg_rsp('DA', echo(4), status()))
frame('frm_zb_upgrade_swiftbee', 'Firmware upgrade (SwiftBee)', '固件升级（SwiftBee）', 'swiftbee', 'special', 'short', False, cfg_req('D7', tgt(), *typecode('01')))
frame('frm_zb_upgrade_swiftbee_rsp', 'Firmware upgrade done', '固件升级完成', 'swiftbee', 'special', '', True, cfg_rsp('D7', status()))
item_text('frm_item_work_type_byte', 'Work type', '工作类型', 'Work type byte of the module', '模块的工作类型字节')
frame('frm_zb_enter_upgrade', 'Enter upgrade mode (QorMesh)', '进入升级模式（QorMesh）', 'qormesh', 'special', 'short', False, cfg_req('F1', tgt(), H('frm_item_work_type_byte', 1, '04')))
frame('frm_zb_enter_upgrade_rsp', 'Enter upgrade mode reply', '进入升级模式应答', 'qormesh', 'special', '', True, cfg_rsp('F1', echo(2), status()))
frame('frm_zb_start_upgrade', 'Start upgrade (QorMesh)', '开始升级（QorMesh）', 'qormesh', 'special', 'short', False, cfg_req('F2', tgt(), H('frm_item_work_type_byte', 1, '04')))
frame('frm_zb_start_upgrade_rsp', 'Upgrade done (QorMesh)', '升级完成（QorMesh）', 'qormesh', 'special', '', True, cfg_rsp('F2', echo(2), status()))

item_text('frm_item_enable', 'Enable', '使能', '01 on, 00 off', '01 开启，00 关闭')
item_text('frm_item_option', 'Option', '选项', 'Option of the self-organising network', '自组网选项')
restraint('frm_item_enable', 0, 1, [(0, 'off'), (1, 'on')])
frame('frm_zb_adhoc', 'Self-organising network', '自组网', 'swiftbee,qormesh', 'forever', '', False, cfg_req('E5', O('frm_item_enable', '01'), H('frm_item_option', 1)))
frame('frm_adhoc_rsp', 'Self-organising network reply', '自组网应答', 'swiftbee,qormesh,lora', 'forever', '', True, cfg_rsp('E5', O('frm_item_enable', '01'), H('frm_item_option', 1), status()))

frame('frm_zb_search', 'Search remote modules', '搜索远程模块', 'zigbee_all', 'special', '', False, cfg_req('D4'))
frame('frm_zb_search_rsp', 'Search record', '搜索记录', 'zigbee_all', 'special', '', True,
      cfg_rsp('D4', H('frm_item_module_type', 2, '00 04'), O('Channel', '0B'), O('WorkType', '01'), R('PanId', 2, '1A 2B'), R('MyAddr', 2, '00 01'), H('frm_item_reserved', 1)))

item_text('frm_item_access', 'Access', '访问方式', '00 read, 01 write', '00 读取，01 写入')
item_text('frm_item_switch', 'Switch', '开关', '01 on, 00 off', '01 开启，00 关闭')
restraint('frm_item_switch', 0, 1, [(0, 'off'), (1, 'on')])
def switch_frames(key, en, zh, proto, cmd, addressed, switch_at_reply):
    pre = [tgt()] if addressed else []
    frame(key + '_read', en + ' (read)', zh + '（读取）', proto, 'forever', 'short' if addressed else '', False,
          cfg_req(cmd, *pre, F('frm_item_access', '00'), F('frm_item_reserved', '00')))
    frame(key + '_write', en + ' (write)', zh + '（写入）', proto, 'forever', 'short' if addressed else '', False,
          cfg_req(cmd, *pre, F('frm_item_access', '01'), O('frm_item_switch', '01')))
    frame(key + '_rsp', en + ' reply', zh + '应答', proto, 'forever', '', True,
          cfg_rsp(cmd, *([echo(2)] if addressed else []), O('frm_item_switch', '01'), status()))
switch_frames('frm_zb_password_switch', 'Password protection', '密码保护', 'zigbee_all', 'DE', True, True)

item_text('frm_item_login_password', 'Password', '密码', 'Configuration password, zero-padded', '配置密码，不足补零')
item_text('frm_item_zero_fill', 'Zero bytes', '填充零', 'Zero bytes that fill the frame', '填充帧的零字节')
frame('frm_zb_login', 'Login', '登录', 'zigbee_all', 'special', 'short', False,
      cfg_req('DF', tgt(), F('frm_item_access', '01'), S('frm_item_login_password', 15, '40517'), F('frm_item_reserved', '00')))
frame('frm_zb_login_state', 'Login state', '登录状态', 'zigbee_all', 'special', 'short', False,
      cfg_req('DF', tgt(), F('frm_item_access', '00'), F('frm_item_zero_fill', ' '.join(['00'] * 16))))
frame('frm_zb_login_rsp', 'Login reply', '登录应答', 'zigbee_all', 'special', '', True, cfg_rsp('DF', echo(2), status()))

item_text('frm_item_key_type', 'Key type', '密钥类型', '1 pre-configured key, 2 network key', '1 预配置密钥，2 网络密钥')
item_text('frm_item_key', 'Key', '密钥', '16 key bytes', '16字节密钥')
restraint('frm_item_key_type', 1, 2, [(1, 'frm_opt_key_preconfigured'), (2, 'frm_opt_key_network')])
text('frm_opt_key_preconfigured', 'Pre-configured key', '预配置密钥'); text('frm_opt_key_network', 'Network key', '网络密钥')
frame('frm_zb_write_key', 'Write key', '写入密钥', 'zigbee_all', 'forever', 'short', False, cfg_req('EE', tgt(), O('frm_item_key_type', '01'), H('frm_item_key', 16)))
frame('frm_zb_write_key_rsp', 'Write key reply', '写入密钥应答', 'zigbee_all', 'forever', '', True, cfg_rsp('EE', echo(2), status()))
frame('frm_zb_read_key', 'Read key', '读取密钥', 'zigbee_all', 'forever', 'short', False, cfg_req('EF', tgt(), O('frm_item_key_type', '01')))
frame('frm_zb_read_key_rsp', 'Read key reply', '读取密钥应答', 'zigbee_all', 'forever', '', True, cfg_rsp('EF', echo(2), O('frm_item_key_type', '01'), H('frm_item_key', 16)))

item_text('frm_item_backup_size', 'Backup size', '备份大小', 'Bytes of the backup image (32 bits, high byte first)', '备份镜像字节数（32位，高字节在前）')
frame('frm_zb_backup', 'Enter backup mode', '进入备份模式', 'qormesh', 'special', '', False, cfg_req('FA', F('frm_item_reserved', '00'), H('frm_item_work_type_byte', 1, '04')))
frame('frm_zb_backup_rsp', 'Enter backup mode reply', '进入备份模式应答', 'qormesh', 'special', '', True, cfg_rsp('FA', echo(2), H('frm_item_backup_size', 4), status()))
frame('frm_zb_restore', 'Enter restore mode', '进入恢复模式', 'qormesh', 'special', '', False, cfg_req('FB', F('frm_item_reserved', '00'), H('frm_item_work_type_byte', 1, '04')))
frame('frm_zb_restore_rsp', 'Enter restore mode reply', '进入恢复模式应答', 'qormesh', 'special', '', True, cfg_rsp('FB', echo(2), status()))

item_text('frm_item_list_op', 'Operation', '操作', '0 read, 1 add, 2 clear, 3 delete', '0 读取，1 添加，2 清空，3 删除')
item_text('frm_item_group', 'Group', '组号', 'Group number (high byte first)', '组号（高字节在前）')
item_text('frm_item_entry_count', 'Entries', '条目数', 'Number of entries that follow', '后面的条目数')
restraint('frm_item_list_op', 0, 3, [(0, 'frm_opt_read'), (1, 'frm_opt_add'), (2, 'frm_opt_clear'), (3, 'frm_opt_delete')])
text('frm_opt_read', 'Read', '读取'); text('frm_opt_add', 'Add', '添加'); text('frm_opt_clear', 'Clear', '清空'); text('frm_opt_delete', 'Delete', '删除')
frame('frm_zb_group', 'Group membership', '组成员', 'qormesh', 'forever', 'short', False, cfg_req('C2', tgt(), O('frm_item_list_op', '00'), H('frm_item_group', 2, '00 01')))
frame('frm_zb_group_rsp', 'Group membership reply', '组成员应答', 'qormesh', 'forever', '', True,
      cfg_rsp('C2', echo(3), REP('frm_item_entry_count', 1, '01', [H('frm_item_group', 2, '00 01')]), status()))
switch_frames('frm_zb_blacklist_switch', 'Black list', '黑名单', 'qormesh', 'F7', True, True)
item_text('frm_item_bl_pan', 'PAN ID', 'PAN ID', 'PAN id of the black-listed network', '黑名单网络的 PAN ID')
EXISTING.add('frm_item_channel_mask')
text('frm_item_channel_mask_desc', 'Bit 0 stands for channel 11, bit 15 for channel 26', '位0 表示信道11，位15 表示信道26')
frame('frm_zb_blacklist', 'Black list change', '黑名单修改', 'qormesh', 'forever', 'short', False,
      cfg_req('F8', tgt(), O('frm_item_list_op', '00'), H('frm_item_bl_pan', 2, '1A 2B'), H('frm_item_channel_mask', 2, 'FF FF')))
frame('frm_zb_blacklist_rsp', 'Black list reply', '黑名单应答', 'qormesh', 'forever', '', True,
      cfg_rsp('F8', echo(3), REP('frm_item_entry_count', 1, '01', [H('frm_item_bl_pan', 2, '1A 2B'), H('frm_item_channel_mask', 2, 'FF FF')]), status()))
switch_frames('frm_zb_whitelist_switch', 'White list', '白名单', 'qormesh', '20', False, True)
item_text('frm_item_wl_mac', 'MAC address', 'MAC 地址', 'MAC address of the white-listed module', '白名单模块的 MAC 地址')
item_text('frm_item_wl_count', 'Entries', '条目数', 'Number of MAC addresses in the list (the addresses and the status follow the two next bytes)', '名单中的 MAC 地址数（地址和状态在其后两个字节之后）')
frame('frm_zb_whitelist', 'White list change', '白名单修改', 'qormesh', 'forever', '', False, cfg_req('23', O('frm_item_list_op', '00'), H('frm_item_wl_mac', 8)))
# The entries begin two bytes after the count, which a repeat group cannot describe: the
# frame ends after those two bytes and the entries show as further bytes.
frame('frm_zb_whitelist_rsp', 'White list reply', '白名单应答', 'qormesh', 'forever', '', True,
      cfg_rsp('23', O('frm_item_list_op', '00'), H('frm_item_wl_count', 2), H('frm_item_reserved', 2, '01 00')))

# ---------------------------------------------------------------- ZigBee extension frames
item_text('frm_item_own_addr', 'Own address', '本机地址', 'Short address of the local module (high byte first)', '本地模块的短地址（高字节在前）')
item_text('frm_item_scan_time', 'Time per channel', '每信道时间', 'Scan time per channel in ms', '每个信道的扫描时间（毫秒）')
restraint('frm_item_scan_time', 0, 65535)
frame('frm_zb_temp_dest', 'Temporary destination address', '临时目标地址', 'zigbee_all', 'temporary', 'short', False, ext('D2', tgt()))
frame('frm_zb_temp_dest_rsp', 'Temporary destination address reply', '临时目标地址应答', 'zigbee_all', 'temporary', '', True, ext('D2', status()))
frame('frm_zb_temp_send_mode', 'Temporary send mode (QorMesh)', '临时发送模式（QorMesh）', 'qormesh', 'temporary', '', False, ext('D9', H('frm_item_send_mode_bits', 1)))
frame('frm_zb_temp_send_mode_rsp', 'Temporary send mode reply', '临时发送模式应答', 'qormesh', 'temporary', '', True, ext('D9', status()))
frame('frm_zb_temp_recv_format', 'Temporary received-data format (QorMesh)', '临时接收数据格式（QorMesh）', 'qormesh', 'temporary', '', False,
      ext('F3', H('frm_item_own_addr', 2, '00 00'), O('RecvModeDataFmt', '00')))
frame('frm_zb_temp_recv_format_rsp', 'Temporary received-data format reply', '临时接收数据格式应答', 'qormesh', 'temporary', '', True, ext('F3', echo(2), status()))
item_text('frm_item_rssi_raw', 'Raw signal value', '原始信号值', 'Signal strength is raw / 3 - 95 dBm', '信号强度 = 原始值 / 3 - 95 dBm')
item_text('frm_item_rssi_first', 'Signal strength 1', '信号强度1', 'First signal value (signed)', '第一个信号值（有符号）')
item_text('frm_item_rssi_second', 'Signal strength 2', '信号强度2', 'Second signal value (signed)', '第二个信号值（有符号）')
frame('frm_zb_rssi_swiftbee', 'Signal strength (SwiftBee)', '信号强度（SwiftBee）', 'swiftbee', 'special', 'short', False, ext('DA', tgt()))
frame('frm_zb_rssi_swiftbee_rsp', 'Signal strength reply (SwiftBee)', '信号强度应答（SwiftBee）', 'swiftbee', 'special', '', True, ext('DA', echo(2), H('frm_item_rssi_raw', 1, '5A')))
frame('frm_zb_rssi_qormesh', 'Signal strength (QorMesh)', '信号强度（QorMesh）', 'qormesh', 'special', 'short', False, ext('DE', tgt()))
frame('frm_zb_rssi_qormesh_rsp', 'Signal strength reply (QorMesh)', '信号强度应答（QorMesh）', 'qormesh', 'special', '', True,
      ext('DE', echo(2), H('frm_item_rssi_first', 1, 'C4'), H('frm_item_rssi_second', 1, 'C4')))
item_text('frm_item_network_count', 'Networks', '网络数', 'Number of network records that follow', '后面的网络记录数')
item_text('frm_item_network', 'Network', '网络号', 'Network number', '网络号')
item_text('frm_item_nb_channel', 'Channel', '信道', 'Channel of the network', '网络所在信道')
item_text('frm_item_rssi', 'Signal strength', '信号强度', 'Signed signal strength in dBm', '信号强度（dBm，有符号）')
item_text('frm_item_allow_join', 'Joining allowed', '允许加入', 'Non-zero when the network lets modules join', '非零表示网络允许加入')
frame('frm_zb_nearby', 'Nearby networks (QorMesh)', '附近网络（QorMesh）', 'qormesh', 'special', '', False,
      ext('DD', H('frm_item_own_addr', 2, '00 00'), H('frm_item_channel_mask', 2, 'FF FF'), R('frm_item_scan_time', 2, '00 1E')))
frame('frm_zb_nearby_rsp', 'Nearby networks reply', '附近网络应答', 'qormesh', 'special', '', True,
      ext('DD', H('frm_item_own_addr', 2, '00 00'), REP('frm_item_network_count', 1, '01',
          [H('frm_item_network', 2, '00 01'), R('PanId', 2, '1A 2B'), H('frm_item_nb_channel', 1, '0F'), H('frm_item_rssi', 1, 'C4'), H('frm_item_allow_join', 1, '01')])))
item_text('frm_item_topo_addr', 'Address', '地址', 'FF FF asks every node; a node address asks that node', 'FF FF 表示所有节点，节点地址表示单个节点')
item_text('frm_item_topo_scope', 'Scope', '范围', '01 all nodes, 00 one node', '01 所有节点，00 单个节点')
restraint('frm_item_topo_scope', 0, 1, [(0, 'frm_opt_one_node'), (1, 'frm_opt_all_nodes')])
text('frm_opt_one_node', 'One node', '单个节点'); text('frm_opt_all_nodes', 'All nodes', '所有节点')
item_text('frm_item_node_addr', 'Node address', '节点地址', 'Short address of the reporting node', '报告节点的短地址')
item_text('frm_item_node_info', 'Node kind', '节点类型', '0 end device, 1 router, 2 coordinator', '0 终端，1 路由，2 协调器')
item_text('frm_item_neighbour_count', 'Neighbours', '邻居数', 'Number of neighbour records that follow', '后面的邻居记录数')
item_text('frm_item_neighbour_addr', 'Neighbour', '邻居地址', 'Short address of the neighbour', '邻居的短地址')
item_text('frm_item_lqi', 'Link quality', '链路质量', 'Link quality to the neighbour (0-255)', '到邻居的链路质量（0-255）')
frame('frm_zb_topology', 'Topology', '拓扑', 'zigbee_all', 'special', '', False, ext('F5', H('frm_item_topo_addr', 2, 'FF FF'), O('frm_item_topo_scope', '01')))
frame('frm_zb_topology_rsp', 'Topology report', '拓扑报告', 'zigbee_all', 'special', '', True,
      ext('F5', H('frm_item_node_addr', 2, '00 00'), H('frm_item_node_info', 1, '02'), H('frm_item_reserved', 2),
          REP('frm_item_neighbour_count', 1, '01', [H('frm_item_neighbour_addr', 2, '00 01'), H('frm_item_lqi', 1, 'C8')])))

# ---------------------------------------------------------------- QORNET network data frames
item_text('frm_item_net_start', 'Start', '帧头', 'Start byte of a network data frame: A5', '网络数据帧起始字节：A5')
item_text('frm_item_net_length', 'Length', '长度', 'Bytes of the command and its payload', '命令及其数据的字节数')
item_text('frm_item_net_body', 'Command and data', '命令与数据', 'Command byte and payload: D1 target and data (unicast), D6 data (broadcast)', '命令字节与数据：D1 目标地址和数据（单播），D6 数据（广播）')
item_text('frm_item_hop_count', 'Hops', '跳数', 'Number of hop addresses that follow', '后面的跳地址数')
item_text('frm_item_hop_addr', 'Hop', '跳地址', 'Short address of a hop on the route', '路由上一跳的短地址')
item_text('frm_item_route_info', 'Route details', '路由信息', 'Bytes of the route record before the hop count', '跳数前的路由记录字节')
def net(length, c, *payload): return [F('frm_item_net_start', 'A5'), length, code(c), *payload, end('5A')]
frame('frm_net_route_table', 'Read route (local table)', '读取路由（本地路由表）', 'qornet', 'special', 'short', False, net(F('frm_item_net_length', '03'), 'D2', tgt()))
frame('frm_net_route_detect', 'Read route (detect)', '读取路由（网络探测）', 'qornet', 'special', 'short', False, net(F('frm_item_net_length', '03'), 'D3', tgt()))
for c, k, en, zh in [('D2', 'table', 'Route reply (local table)', '路由应答（本地路由表）'), ('D3', 'detect', 'Route reply (detect)', '路由应答（网络探测）')]:
    frame('frm_net_route_%s_rsp' % k, en, zh, 'qornet', 'special', '', True,
          net(H('frm_item_net_length', 1, '09'), c, tgt(), H('frm_item_route_info', 3), REP('frm_item_hop_count', 1, '01', [H('frm_item_hop_addr', 2, '00 01')])))
item_text('frm_item_net_length_route', 'Length', '长度', 'Bytes of the command and its payload: 2 x hops + 4', '命令及数据的字节数：2 x 跳数 + 4')
frame('frm_net_set_route', 'Set route', '设置路由', 'qornet', 'special', 'short', False,
      net(H('frm_item_net_length_route', 1, '06'), 'D4', tgt(), REP('frm_item_hop_count', 1, '01', [H('frm_item_hop_addr', 2, '00 01')])))
frame('frm_net_status_rsp', 'Network data reply', '网络数据应答', 'qornet', 'special', '', True,
      [F('frm_item_net_start', 'A5'), F('frm_item_net_length', '03'), status(), tgt(), end('5A')])
body = P('frm_item_net_body', 'D1 00 01 48 49')
frame('frm_net_data', 'Send data (unicast D1, broadcast D6)', '发送数据（单播 D1，广播 D6）', 'qornet', 'special', '', False,
      [F('frm_item_net_start', 'A5'), LEN('frm_item_net_length', 1, body), body, end('5A')])

# ---------------------------------------------------------------- LoRa configuration and extension frames
item_text('frm_item_lora_channel', 'Channel', '信道', 'Channel number of the module', '模块信道号')
item_text('frm_item_lora_power', 'Transmit power', '发射功率', 'Transmit power in dBm', '发射功率（dBm）')
item_text('frm_item_lora_sleep', 'Sleep time', '休眠时间', 'Sleep time (32 bits, high byte first)', '休眠时间（32位，高字节在前）')
item_text('frm_item_lora_protocol_high', 'Protocol type (high byte)', '协议类型（高字节）', 'High byte of the protocol type: 01', '协议类型高字节：01')
item_text('frm_item_lora_protocol', 'Protocol type', '协议类型', 'Low byte of the protocol type: 00 LoRa module, 01 KR650VA, 02 TRM57x', '协议类型低字节：00 LoRa 模块，01 KR650VA，02 TRM57x')
restraint('frm_item_lora_protocol', 0, 2, [(0, 'frm_opt_lora_module'), (1, 'KR650VA'), (2, 'TRM57x')])
text('frm_opt_lora_module', 'LoRa module', 'LoRa 模块')
item_text('frm_item_reply_addr', 'Address', '地址', 'Short address of the answering module', '应答模块的短地址')
restraint('frm_item_lora_power', 10, 22, [(10, '10dBm'), (14, '14dBm'), (17, '17dBm'), (20, '20dBm'), (22, '22dBm')])
for k in ['WorkModeLoRa', 'AiryRate', 'SerialInterval', 'DevStatus']:
    EXISTING.add(k)

def lora_block(upto):
    """Block bytes 0 to 66 (write) or 0 to 63 and 64 to 66 (replies)."""
    return [H('DevID', 8, '4C 52 00 00 00 00 00 01'), S('DevName', 16, 'LoRa'), S('Password', 16, '40517'), O('WorkType', '00'),
            O('WorkModeLoRa', '00'), H('frm_item_lora_channel', 1, '17'), O('AiryRate', '02'), O('frm_item_lora_power', '14'),
            H('frm_item_reserved', 1), R('PanId', 2, '12 34'), R('MyAddr', 2, '00 01'), R('DstAddr', 2, '00 02'),
            R('SendRetryNum', 1, '03'), R('SendRetrySpace', 1, '0A'), H('frm_item_lora_sleep', 4), R('TransmitDelayTime', 2, '00 00'),
            O('BaudRate', '03'), O('DataBit', '00'), O('StopBit', '00'), O('ParityBit', '00'), R('SerialInterval', 1, '0A'),
            H('frm_item_reserved', 1), O('SendMode', '00')]
def lora_protocol(): return [F('frm_item_lora_protocol_high', '01'), O('frm_item_lora_protocol', '00')]
lora_tail = [*lora_protocol(), H('frm_item_firmware', 2, '01 00')]
frame('frm_lora_local_cfg_rsp', 'Local configuration reply (LoRa)', '本地配置应答（LoRa）', 'lora', 'forever', '', True,
      cfg_rsp('D1', *lora_block(66), O('DevStatus', '00'), *lora_tail))
frame('frm_lora_read_remote_cfg', 'Read remote configuration (LoRa)', '读取远程配置（LoRa）', 'lora', 'forever', 'short', False, cfg_req('D2', tgt()))
frame('frm_lora_remote_cfg_rsp', 'Remote configuration reply (LoRa)', '远程配置应答（LoRa）', 'lora', 'forever', '', True,
      cfg_rsp('D2', H('frm_item_reply_addr', 2, '00 01'), *lora_block(66), *lora_tail))
frame('frm_lora_write_cfg', 'Write configuration (LoRa)', '写入配置（LoRa）', 'lora', 'forever', 'short', False,
      cfg_req('D3', H('frm_item_cur_addr', 2, '00 01'), *lora_block(66)))
def lora_status_pair(key, en, zh, c, ftype, req_payload, rsp_payload, addr='short'):
    frame(key, en, zh, 'lora', ftype, addr, False, cfg_req(c, *req_payload))
    frame(key + '_rsp', en + ' reply', zh + '应答', 'lora', ftype, '', True, cfg_rsp(c, *rsp_payload))
frame('frm_lora_write_cfg_rsp', 'Write configuration reply (LoRa)', '写入配置应答（LoRa）', 'lora', 'forever', '', True, cfg_rsp('D3', echo(2), status()))
lora_status_pair('frm_lora_reset', 'Reset module (LoRa)', '模块复位（LoRa）', 'D6', 'special', [tgt()], [echo(2), status()])
lora_status_pair('frm_lora_factory_reset', 'Restore factory settings (LoRa)', '恢复出厂设置（LoRa）', 'D7', 'special', [tgt()], [echo(2), status()])
item_text('frm_item_protocol_type', 'Protocol type', '协议类型', 'Protocol type of the module (16 bits)', '模块协议类型（16位）')
lora_status_pair('frm_lora_prepare_upgrade', 'Prepare upgrade (LoRa)', '准备升级（LoRa）', 'DA', 'special', [tgt(), H('frm_item_protocol_type', 2, '01 00')], [echo(2), status()])
lora_status_pair('frm_lora_start_upgrade', 'Start upgrade (LoRa)', '开始升级（LoRa）', 'DB', 'special', [tgt(), H('frm_item_protocol_type', 2, '01 00')], [echo(2), status()])
switch_frames('frm_lora_recv_source', 'Received data carries source address', '接收数据带源地址', 'lora', 'D8', True, True)
switch_frames('frm_lora_send_dest', 'Sent data carries destination address', '发送数据带目标地址', 'lora', 'D9', True, True)
switch_frames('frm_lora_password_switch', 'Password protection (LoRa)', '密码保护（LoRa）', 'lora', 'F9', True, True)
frame('frm_lora_search', 'Search remote modules (LoRa)', '搜索远程模块（LoRa）', 'lora', 'special', '', False, cfg_req('D5'))
frame('frm_lora_search_rsp', 'Search record (LoRa)', '搜索记录（LoRa）', 'lora', 'special', '', True,
      cfg_rsp('D5', R('MyAddr', 2, '00 02'), H('frm_item_lora_channel', 1, '17'), O('AiryRate', '02'), *lora_protocol()))
frame('frm_lora_adhoc_write', 'Self-organising network (LoRa, write)', '自组网（LoRa，写入）', 'lora', 'forever', '', False,
      cfg_req('E5', F('frm_item_access', '01'), O('frm_item_enable', '01'), H('frm_item_option', 1)))
frame('frm_lora_adhoc_read', 'Self-organising network (LoRa, read)', '自组网（LoRa，读取）', 'lora', 'forever', '', False,
      cfg_req('E5', F('frm_item_access', '00'), F('frm_item_reserved', '00 00')))
item_text('frm_item_lora_password', 'Password', '密码', 'Configuration password, zero-padded to 16 bytes', '配置密码，补零至16字节')
frame('frm_lora_login', 'Login (LoRa)', '登录（LoRa）', 'lora', 'special', 'short', False,
      cfg_req('FA', tgt(), F('frm_item_access', '01'), S('frm_item_lora_password', 16, '40517')))
frame('frm_lora_login_state', 'Login state (LoRa)', '登录状态（LoRa）', 'lora', 'special', 'short', False,
      cfg_req('FA', tgt(), F('frm_item_access', '00'), F('frm_item_zero_fill', ' '.join(['00'] * 16))))
frame('frm_lora_login_rsp', 'Login reply (LoRa)', '登录应答（LoRa）', 'lora', 'special', '', True, cfg_rsp('FA', echo(2), status()))

item_text('frm_item_air_rate', 'Air rate', '空中速率', 'Air rate level', '空中速率等级')
frame('frm_lora_temp_channel', 'Temporary channel and air rate (LoRa)', '临时信道与空速（LoRa）', 'lora', 'temporary', '', False,
      ext('D1', H('frm_item_lora_channel', 1, '17'), H('frm_item_air_rate', 1, '02')))
frame('frm_lora_temp_channel_rsp', 'Temporary channel and air rate reply', '临时信道与空速应答', 'lora', 'temporary', '', True, ext('D1', status()))
frame('frm_lora_temp_send_mode', 'Temporary send mode (LoRa)', '临时发送模式（LoRa）', 'lora', 'temporary', '', False, ext('DB', O('SendMode', '00')))
frame('frm_lora_temp_send_mode_rsp', 'Temporary send mode reply (LoRa)', '临时发送模式应答（LoRa）', 'lora', 'temporary', '', True, ext('DB', status()))
frame('frm_lora_temp_dest', 'Temporary destination address (LoRa)', '临时目标地址（LoRa）', 'lora', 'temporary', 'short', False, ext('D3', tgt()))
frame('frm_lora_temp_dest_rsp', 'Temporary destination address reply (LoRa)', '临时目标地址应答（LoRa）', 'lora', 'temporary', '', True, ext('D3', status()))
frame('frm_lora_rssi', 'Signal strength (LoRa)', '信号强度（LoRa）', 'lora', 'special', 'short', False, ext('DC', tgt()))
frame('frm_lora_rssi_rsp', 'Signal strength reply (LoRa)', '信号强度应答（LoRa）', 'lora', 'special', '', True, ext('DC', H('frm_item_rssi', 1, 'BA'), status()))

# ---------------------------------------------------------------- TRM57x common frames
item_text('frm_item_start', 'Start', '帧头', 'Start byte of a common frame: 7E', '通用帧起始字节：7E')
item_text('frm_item_control', 'Control', '控制字', 'Request: sequence bits 3-5; reply: bits 0-2 result kind (1 or 3 success, 2 failure)', '请求：位3-5 序号；应答：位0-2 结果类型（1或3成功，2失败）')
item_text('frm_item_addr_info', 'Address info', '地址信息', '00 local module; 22 a remote module with a 16-bit address', '00 本地模块；22 使用16位地址的远程模块')
item_text('frm_item_trm_addr', 'Address', '地址', 'Short address of the remote module (low byte first)', '远程模块短地址（低字节在前）')
item_text('frm_item_flags', 'Flags', '标志', '00 query, 01 set or execute, 03 write', '00 查询，01 设置或执行，03 写入')
item_text('frm_item_length', 'Length', '长度', 'Payload length (low byte first)', '数据长度（低字节在前）')
item_text('frm_item_length_low', 'Length (low byte)', '长度（低字节）', 'Payload length, low byte', '数据长度低字节')
item_text('frm_item_length_high', 'Length (high byte)', '长度（高字节）', 'Payload length, high byte', '数据长度高字节')
item_text('frm_item_header_sum', 'Header sum', '帧头校验', 'Sum of the header bytes, modulo 256', '帧头字节之和（模256）')
item_text('frm_item_payload_sum', 'Payload sum', '数据校验', 'Sum of the payload bytes, modulo 256', '数据字节之和（模256）')
item_text('frm_item_trm_code', 'Command code', '命令码', 'Command the reply confirms', '应答所确认的命令')

TRM_PARAMS = [  # code, key, English, Chinese, access (0 ro, 1 wo, 2 rw), payload builder
    ('00', 'protocol', 'protocol type', '协议类型', 0, lambda: [H('frm_item_trm_protocol', 2, '02 01')]),
    ('01', 'mac', 'device MAC', '设备MAC', 0, lambda: [H('MyMAC', 8, '00 12 4B 00 57 00 00 01')]),
    ('03', 'firmware', 'firmware version', '固件版本', 0, lambda: [S('frm_item_trm_firmware', 16, 'TRM57x V1.0.0')]),
    ('04', 'name', 'device name', '设备名称', 2, lambda: [S('DevName', 16, 'TRM57x')]),
    ('05', 'password', 'configuration password', '配置密码', 1, lambda: [S('Password', 16, '40517')]),
    ('06', 'address', 'local address', '本地地址', 2, lambda: [F('frm_item_addr_info', '22'), H('frm_item_trm_addr', 2, '01 00')]),
    ('07', 'channel', 'channel', '信道', 2, lambda: [H('frm_item_trm_channel', 2, '10 00')]),
    ('08', 'power', 'transmit power', '发射功率', 2, lambda: [O('frm_item_lora_power', '14')]),
    ('09', 'data_mode', 'data mode', '数据模式', 2, lambda: [O('DataMode', '00')]),
    ('0A', 'serial', 'serial settings', '串口参数', 2, lambda: [O('BaudRate', '03'), O('DataBit', '00'), O('StopBit', '00'), O('ParityBit', '00')]),
    ('0B', 'device_type', 'device type', '设备类型', 2, lambda: [O('WorkType', '00')]),
    ('0C', 'heartbeat', 'heartbeat packet', '心跳包', 2, lambda: [H('frm_item_heartbeat', 7)]),
    ('40', 'air_rate', 'air rate level', '空中速率等级', 2, lambda: [H('frm_item_air_rate', 1, '03')]),
    ('41', 'network', 'network number', '网络号', 2, lambda: [H('frm_item_trm_network', 2, '01 00')]),
    ('42', 'destination', 'transparent destination address', '透传目的地址', 2, lambda: [F('frm_item_addr_info', '22'), H('frm_item_trm_addr', 2, 'FF FF')]),
    ('43', 'frame_interval', 'transparent frame interval', '透传帧间隔时间', 2, lambda: [H('frm_item_frame_interval', 1)]),
    ('44', 'retries', 'retry count', '重发次数', 2, lambda: [R('SendRetryNum', 1, '03')]),
    ('45', 'retry_interval', 'retry interval', '重发间隔', 2, lambda: [H('frm_item_trm_retry_interval', 4)]),
    ('46', 'sleep', 'sleep time', '休眠时间', 2, lambda: [H('frm_item_trm_sleep', 4)]),
    ('47', 'work_mode', 'work mode', '工作模式', 2, lambda: [O('WorkModeLoRa', '00')]),
    ('48', 'run_status', 'run status', '运行状态', 2, lambda: [O('DevStatus', '00')]),
]
EXISTING.add('DataMode')
restraint('DataMode', 0, 1, [(0, 'data_transparent'), (1, 'data_command')])
item_text('frm_item_trm_protocol', 'Protocol type', '协议类型', 'Protocol type (low byte first): 02 01 is TRM57x', '协议类型（低字节在前）：02 01 表示 TRM57x')
item_text('frm_item_trm_firmware', 'Firmware version', '固件版本', 'Firmware version text', '固件版本文本')
item_text('frm_item_trm_channel', 'Channel', '信道', 'Channel (16 bits, low byte first)', '信道（16位，低字节在前）')
item_text('frm_item_heartbeat', 'Heartbeat packet', '心跳包', '7 bytes of the heartbeat packet', '心跳包的7个字节')
item_text('frm_item_trm_network', 'Network number', '网络号', 'Network number (16 bits, low byte first)', '网络号（16位，低字节在前）')
item_text('frm_item_frame_interval', 'Frame interval', '帧间隔', 'Transparent frame interval', '透传帧间隔时间')
item_text('frm_item_trm_retry_interval', 'Retry interval', '重发间隔', 'Retry interval (32 bits, low byte first)', '重发间隔（32位，低字节在前）')
item_text('frm_item_trm_sleep', 'Sleep time', '休眠时间', 'Sleep time (32 bits, low byte first)', '休眠时间（32位，低字节在前）')

TRM_CODES = [(int(c, 16), 'frm_opt_trm_' + k) for c, k, *_ in TRM_PARAMS]
for c, k, en, zh, *_ in TRM_PARAMS:
    text('frm_opt_trm_' + k, en[0].upper() + en[1:], zh)
for c, k, en, zh in [('80', 'read_all', 'Read all parameters', '读多个参数'), ('82', 'reset', 'Reset', '设备复位'),
                     ('83', 'factory', 'Factory reset', '恢复出厂设置'), ('85', 'rssi', 'Signal strength', '查询信号强度'),
                     ('8A', 'search', 'Search devices', '搜索设备'), ('8B', 'login', 'Login', '模块登陆'),
                     ('8C', 'enable', 'Enable configuration', '透传配置使能'), ('C1', 'adhoc', 'Self-organising network', '启动自组网功能'),
                     ('CE', 'enter_upgrade', 'Enter upgrade mode', '进入升级模式'), ('CF', 'upgrade', 'Firmware upgrade', '固件升级'),
                     ('D1', 'send_dest', 'Sent data carries destination address', '透传模式发送数据头包含目标地址'),
                     ('D2', 'recv_source', 'Received data carries source address', '透传模式接收数据头包含源地址')]:
    TRM_CODES.append((int(c, 16), 'frm_opt_trm_' + k))
    text('frm_opt_trm_' + k, en, zh)
restraint('frm_item_trm_code', 0, 255, TRM_CODES)

def trm(c, flags, payload, remote, reply=False, control='00'):
    items = [F('frm_item_start', '7E'), H('frm_item_control', 1, '01') if reply else F('frm_item_control', control), F('frm_item_reserved', '00')]
    items += [F('frm_item_addr_info', '22'), H('frm_item_trm_addr', 2, '02 00')] if remote else [F('frm_item_addr_info', '00')]
    items += [F('frm_item_flags', flags), O('frm_item_trm_code', c) if c is None or len(c) > 2 else code(c)]
    variable = any(p.vt == 'input_data' for p in payload)
    if variable:
        lengths = [LEN('frm_item_length_low', 1, payload[0]), F('frm_item_length_high', '00')]
    else:
        n = sum(p.n for p in payload)
        lengths = [F('frm_item_length', '%02X %02X' % (n & 255, n >> 8))]
    items += lengths
    items.append(SUM('frm_item_header_sum', 1, items[0], items[-1]))
    items += payload
    items.append(SUM('frm_item_payload_sum', 1, payload[0], payload[-1]) if payload else F('frm_item_payload_sum', '00'))
    items.append(end('17'))
    return items

def trm_generic_code(v):
    return O('frm_item_trm_code', v)

def trm_frame(key, en, zh, ftype, response, builder, local=True, remote=True):
    if local:
        frame(key, en, zh, 'lora', ftype, '', response, builder(False))
    if remote:
        frame(key + '_remote', en + ' (remote)', zh + '（远程）', 'lora', ftype, 'short', response, builder(True))

for c, k, en, zh, access, payload in TRM_PARAMS:
    if access in (0, 2):
        trm_frame('frm_trm_read_' + k, 'Read %s (TRM57x)' % en, '读取%s（TRM57x）' % zh, 'forever', False, lambda r, c=c: trm(c, '00', [], r))
        trm_frame('frm_trm_read_%s_rsp' % k, '%s reply (TRM57x)' % (en[0].upper() + en[1:]), '%s应答（TRM57x）' % zh, 'forever', True,
                  lambda r, c=c, p=payload: trm(c, '00', p(), r, reply=True))
    if access in (1, 2):
        trm_frame('frm_trm_write_' + k, 'Write %s (TRM57x)' % en, '写入%s（TRM57x）' % zh, 'forever', False, lambda r, c=c, p=payload: trm(c, '03', p(), r))

def trm_confirm(flags, key, en, zh, ftype):
    def build(r):
        items = trm('07', flags, [], r, reply=True)
        items[6 if r else 5] = trm_generic_code('07')
        return items
    trm_frame(key, en, zh, ftype, True, build)
trm_confirm('03', 'frm_trm_write_rsp', 'Write confirmation (TRM57x)', '写入确认（TRM57x）', 'forever')
trm_confirm('01', 'frm_trm_execute_rsp', 'Set or execute confirmation (TRM57x)', '设置或执行确认（TRM57x）', 'special')

trm_frame('frm_trm_temp_channel', 'Temporary channel (TRM57x)', '临时信道（TRM57x）', 'temporary', False,
          lambda r: trm('07', '01', [H('frm_item_trm_channel', 2, '10 00')], r), remote=False)
trm_frame('frm_trm_temp_air_rate', 'Temporary air rate (TRM57x)', '临时空速（TRM57x）', 'temporary', False,
          lambda r: trm('40', '01', [H('frm_item_air_rate', 1, '03')], r), remote=False)
trm_frame('frm_trm_temp_data_mode', 'Temporary data mode (TRM57x)', '临时数据模式（TRM57x）', 'temporary', False,
          lambda r: trm('09', '01', [O('DataMode', '00')], r), remote=False)
trm_frame('frm_trm_temp_dest', 'Temporary destination (TRM57x)', '临时目标地址（TRM57x）', 'temporary', False,
          lambda r: trm('42', '01', [F('frm_item_addr_info', '22'), H('frm_item_trm_addr', 2, 'FF FF')], r))

item_text('frm_item_param_list', 'Parameters', '参数列表', 'Items of code (1 byte), length (2 bytes, low byte first) and value', '各项为：代码（1字节）、长度（2字节，低字节在前）、数值')
trm_frame('frm_trm_read_all', 'Read all parameters (TRM57x)', '读多个参数（TRM57x）', 'forever', False, lambda r: trm('80', '00', [], r))
trm_frame('frm_trm_read_all_rsp', 'Read all parameters reply (TRM57x)', '读多个参数应答（TRM57x）', 'forever', True,
          lambda r: trm('80', '00', [P('frm_item_param_list', '07 02 00 10 00')], r, reply=True))
trm_frame('frm_trm_reset', 'Reset (TRM57x)', '设备复位（TRM57x）', 'special', False, lambda r: trm('82', '01', [], r))
trm_frame('frm_trm_factory_reset', 'Factory reset (TRM57x)', '恢复出厂设置（TRM57x）', 'special', False, lambda r: trm('83', '01', [], r))
item_text('frm_item_rssi16', 'Signal strength', '信号强度', 'Signed 16-bit value, low byte first', '有符号16位数值，低字节在前')
trm_frame('frm_trm_rssi', 'Signal strength (TRM57x)', '查询信号强度（TRM57x）', 'special', False, lambda r: trm('85', '00', [], r))
trm_frame('frm_trm_rssi_rsp', 'Signal strength reply (TRM57x)', '信号强度应答（TRM57x）', 'special', True,
          lambda r: trm('85', '00', [H('frm_item_rssi16', 2, 'BE FF')], r, reply=True))
item_text('frm_item_search_kind', 'Address kind', '地址类型', '22: modules with 16-bit addresses', '22：使用16位地址的模块')
item_text('frm_item_search_time', 'Search time', '搜索时间', 'Search time in ms (32 bits, low byte first)', '搜索时间（毫秒，32位，低字节在前）')
trm_frame('frm_trm_search', 'Search devices (TRM57x)', '搜索设备（TRM57x）', 'special', False,
          lambda r: trm('8A', '00', [F('frm_item_search_kind', '22'), H('frm_item_search_time', 4, 'F4 01 00 00')], r, control='08'), remote=False)
trm_frame('frm_trm_search_rsp', 'Search record (TRM57x)', '搜索记录（TRM57x）', 'special', True,
          lambda r: trm('8A', '00', [H('frm_item_trm_channel', 2, '10 00'), H('frm_item_trm_network', 2, '01 00'), O('WorkType', '00'),
                                     H('frm_item_air_rate', 1, '03'), O('DevStatus', '00')], r, reply=True), local=False)
item_text('frm_item_trm_password', 'Password', '密码', 'Configuration password, zero-padded to 16 bytes', '配置密码，补零至16字节')
item_text('frm_item_logged_in', 'Logged in', '已登录', 'Non-zero when logged in', '非零表示已登录')
item_text('frm_item_login_kind', 'Login', '登录', '01 log in with the password', '01 使用密码登录')
trm_frame('frm_trm_login', 'Login (TRM57x)', '模块登陆（TRM57x）', 'special', False,
          lambda r: trm('8B', '01', [F('frm_item_login_kind', '01'), S('frm_item_trm_password', 16, '40517')], r))
trm_frame('frm_trm_login_state', 'Login state (TRM57x)', '登录状态（TRM57x）', 'special', False, lambda r: trm('8B', '00', [], r))
trm_frame('frm_trm_login_state_rsp', 'Login state reply (TRM57x)', '登录状态应答（TRM57x）', 'special', True,
          lambda r: trm('8B', '00', [H('frm_item_logged_in', 1, '01')], r, reply=True))
trm_frame('frm_trm_enable_config', 'Enable configuration (TRM57x)', '透传配置使能（TRM57x）', 'special', False,
          lambda r: trm('8C', '01', [F('frm_item_enable', '01')], r))
trm_frame('frm_trm_adhoc_set', 'Self-organising network (TRM57x, write)', '自组网（TRM57x，写入）', 'forever', False,
          lambda r: trm('C1', '03', [O('frm_item_enable', '01'), H('frm_item_option', 1)], r), remote=False)
trm_frame('frm_trm_adhoc_query', 'Self-organising network (TRM57x, read)', '自组网（TRM57x，读取）', 'forever', False,
          lambda r: trm('C1', '00', [], r), remote=False)
trm_frame('frm_trm_adhoc_rsp', 'Self-organising network reply (TRM57x)', '自组网应答（TRM57x）', 'forever', True,
          lambda r: trm('C1', '00', [O('frm_item_enable', '01'), H('frm_item_option', 1)], r, reply=True), remote=False)
trm_frame('frm_trm_enter_upgrade', 'Enter upgrade mode (TRM57x)', '进入升级模式（TRM57x）', 'special', False, lambda r: trm('CE', '01', [], r))
trm_frame('frm_trm_upgrade', 'Firmware upgrade (TRM57x)', '固件升级（TRM57x）', 'special', False, lambda r: trm('CF', '01', [], r))
for c, k, en, zh in [('D1', 'send_dest', 'sent data carries destination address', '发送数据带目标地址'),
                     ('D2', 'recv_source', 'received data carries source address', '接收数据带源地址')]:
    trm_frame('frm_trm_%s_set' % k, 'Set: %s (TRM57x)' % en, '设置%s（TRM57x）' % zh, 'forever', False, lambda r, c=c: trm(c, '03', [O('frm_item_switch', '01')], r))
    trm_frame('frm_trm_%s_query' % k, 'Query: %s (TRM57x)' % en, '查询%s（TRM57x）' % zh, 'forever', False, lambda r, c=c: trm(c, '00', [], r))
    trm_frame('frm_trm_%s_rsp' % k, 'Reply: %s (TRM57x)' % en, '应答：%s（TRM57x）' % zh, 'forever', True,
              lambda r, c=c: trm(c, '00', [O('frm_item_switch', '01')], r, reply=True))

# ---------------------------------------------------------------- output
def position_refs(items):
    pos = {id(it): k + 1 for k, it in enumerate(items)}
    for it in items:
        if it.ref is None:
            continue
        if it.ref[0] == 'len':
            it.refText = str(pos[id(it.ref[1])])
        elif it.ref[0] == 'sum':
            it.refText = '%d~%d' % (pos[id(it.ref[1])], pos[id(it.ref[2])])
        else:
            it.refText = '%d~%d' % (pos[id(it.group[0])], pos[id(it.group[-1])])

def xml_frames():
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<!-- Frame catalogue of the frame generator, the frame interpreter and the terminal\'s live decoding.',
           '     Names are language keys (lang_frames.xml); references count items from 1; group items of a',
           '     repeat count follow it and are templates. -->',
           '<Root>', '\t<Frames>']
    for key, proto, ftype, addr, response, items in FRAMES:
        position_refs(items)
        attrs = 'name=%s protocol=%s type=%s' % (quoteattr(key), quoteattr(proto), quoteattr(ftype))
        if addr: attrs += ' addrMode=%s' % quoteattr(addr)
        if response: attrs += ' response="true"'
        out.append('\t\t<Frame %s>' % attrs)
        for it in items:
            a = 'name=%s valueType="%s" valueLen="%d"' % (quoteattr(it.name), it.vt, it.n)
            if it.fixed: a += ' fixed="true"'
            if it.value: a += ' value=%s' % quoteattr(it.value)
            if it.ref is not None: a += ' reference="%s"' % it.refText
            if it.template: a += ' template="true"'
            out.append('\t\t\t<Item %s/>' % a)
        out.append('\t\t</Frame>')
    out += ['\t</Frames>', '\t<Restraint>']
    seen = set()
    for name, lo, hi, opts in RESTRAINTS:
        assert name not in seen, name
        seen.add(name)
        if not opts:
            out.append('\t\t<Item name=%s min="%d" max="%d"/>' % (quoteattr(name), lo, hi))
            continue
        out.append('\t\t<Item name=%s min="%d" max="%d">' % (quoteattr(name), lo, hi))
        out.append('\t\t\t<options>')
        for v, d in opts:
            out.append('\t\t\t\t<option value="%d" desc=%s/>' % (v, quoteattr(d)))
        out.append('\t\t\t</options>')
        out.append('\t\t</Item>')
    out += ['\t</Restraint>', '</Root>', '']
    return '\n'.join(out)

def xml_texts():
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<!-- Texts of the frame catalogue (DataFrames.xml): frame names, item names and their descriptions, option captions. -->',
           '<language>']
    for key in sorted(TEXTS):
        en, zh = TEXTS[key]
        out += ['\t<item>', '\t\t<from>%s</from>' % escape(key), '\t\t<to>', '\t\t\t<en>%s</en>' % escape(en),
                '\t\t\t<zh>%s</zh>' % escape(zh), '\t\t</to>', '\t</item>']
    out += ['</language>', '']
    return '\n'.join(out)

def check():
    names = set()
    for key, *_ , items in FRAMES:
        assert key not in names, key
        names.add(key)
        for it in items:
            if it.name not in EXISTING and it.name not in TEXTS:
                raise SystemExit('no text for item ' + it.name + ' in ' + key)

check()
data = sys.argv[1]
open(os.path.join(data, 'DataFrames.xml'), 'w').write(xml_frames())
open(os.path.join(data, 'lang_frames.xml'), 'w').write(xml_texts())
print(len(FRAMES), 'frames,', len(TEXTS), 'texts')
